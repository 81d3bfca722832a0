// Cutting a COS script file into the three texts that script handling sends
// to the engine. Texts are bytes held in wxString (byte n is character n, see
// platform/text_bytes.h); "letter" and "blank" are ASCII only.
#pragma once

#include "scripts/traced_text.h"

#include <wx/string.h>

namespace zv
{

// Splits a COS file's text into its install, event and remove parts, each on
// one line and without framing; never fails (a text with no letter gives three
// empty parts). The outputs are emptied first; text ends at its first NUL.
void SplitCosText(wxString text, wxString& install, wxString& event, wxString& remove);

// The three parts of one file, each character traced to its place in the file.
struct CosParts
{
    TracedText install;
    TracedText event;
    TracedText remove;
    // What the framing took away, for tools that explain the cut: the four
    // characters an "iscr" install part lost where its "endm" belongs, and the
    // "rscr" that started the remove part (each empty when there was none).
    TracedText installEnd;
    TracedText removeStart;
};

// The same cut, for a file's text traced as TracedText(text, file).
CosParts SplitCosText(const TracedText& file);

// Turns every "\n" and "\r" outside CAOS strings into one blank, in place.
void JoinScriptLines(wxString& text);

} // namespace zv
