// Cutting a COS script file into the three texts that script handling sends
// to the engine. Texts are bytes held in wxString (byte n is character n, see
// platform/text_bytes.h); "letter" and "blank" are ASCII only.
#pragma once

#include <wx/string.h>

namespace zv
{

// Splits a COS file's text into its install, event and remove parts, each on
// one line and without framing; never fails (a text with no letter gives three
// empty parts). The outputs are emptied first; text ends at its first NUL.
void SplitCosText(wxString text, wxString& install, wxString& event, wxString& remove);

// Turns every "\n" and "\r" outside CAOS strings into one blank, in place.
void JoinScriptLines(wxString& text);

} // namespace zv
