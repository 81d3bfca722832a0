// The game's start-up world, which is no world to work on.
#pragma once

#include "platform/text_bytes.h"

#include <wx/string.h>

inline constexpr char kStartupWorld[] = "Startup";

// Whether there is a world to work on: world names never depend on their ASCII
// letter case for the client (the world lists compare them so), and the
// start-up world is no exception.
inline bool IsStartupWorld(const wxString& worldName)
{
    return zv::AsciiEqualNoCase(worldName, kStartupWorld);
}

// The drone report's own look just before its query, which only the name as
// the engine writes it passes: the poll has already asked the first question,
// so this one only keeps the list as it was when the world turned into the
// start-up world between the two.
inline bool IsStartupWorldExactly(const wxString& worldName)
{
    return worldName == kStartupWorld;
}
