// Cutting the event text of the script files into one script-install request
// per event script.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

namespace zv
{

// Returns one request per "endm" of eventText, in order: the text before that
// "endm" from its last "scrp" on, with "\n" after the first four-number header.
wxArrayString SplitEventScripts(const wxString& eventText);

} // namespace zv
