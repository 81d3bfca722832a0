// Cutting the event text of the script files into one script-install request
// per event script.
#pragma once

#include "scripts/traced_text.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

namespace zv
{

// Returns one request per "endm" of eventText, in order: the text before that
// "endm" from its last "scrp" on, with "\n" after the first four-number header.
wxArrayString SplitEventScripts(const wxString& eventText);
// The same requests, each character traced (the line break after a header has
// no origin).
std::vector<TracedText> SplitEventScripts(const TracedText& eventText);

} // namespace zv
