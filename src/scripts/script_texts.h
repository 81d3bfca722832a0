// The texts one script operation sends, with the script files they were cut
// from, so that a request the engine refuses can be traced back to its file.
#pragma once

#include "scripts/traced_text.h"

#include <wx/string.h>

namespace zv
{

struct ScriptTexts
{
    SourceFiles files; // by the file index of the origins
    TracedText install;
    TracedText event;
    TracedText remove; // the remove text, or the removal text with the cleared mark
};

// One log line for a request the engine refused: the script file and line its
// text starts at (its first character that came from a file) and its first 60
// bytes, line breaks and other control bytes written as C escapes.
wxString DescribeFailedRequest(const TracedText& request, const SourceFiles& files);

} // namespace zv
