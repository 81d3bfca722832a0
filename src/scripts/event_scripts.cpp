#include "scripts/event_scripts.h"

#include <wx/log.h>
#include <wx/regex.h>

namespace zv
{

namespace
{

// The engine takes a script-install request's first line as the header
// "scrp family genus species event" and the rest as the body.
const char* const kHeaderPattern = "scrp[ \t]+[0-9]+[ \t]+[0-9]+[ \t]+[0-9]+[ \t]+[0-9]+";

} // namespace

std::vector<TracedText> SplitEventScripts(const TracedText& eventText)
{
    // The header pattern gives the same match under leftmost-longest (POSIX)
    // and leftmost-first (PCRE) engines: its runs alternate between disjoint
    // classes. A regex engine's failure to match is not the user's business:
    // the log of the client would show a bare "failed to find match".
    wxLogNull quiet;
    wxRegEx header(kHeaderPattern, wxRE_EXTENDED);

    std::vector<TracedText> requests;
    const wxString& text = eventText.Text();
    size_t pos = 0;
    for (;;)
    {
        const size_t endm = text.find("endm", pos);
        if (endm == wxString::npos)
            break;
        TracedText piece = eventText.Sub(pos, endm - pos);
        pos = endm + 4;

        size_t start = 0;
        size_t length = 0;
        if (header.Matches(piece.Text()) && header.GetMatch(&start, &length))
            piece.Insert(start + length, TracedText::Added("\n"));
        // Everything from the start through the last "scrp" becomes one "scrp",
        // across line breaks: what a leftmost-longest ".*scrp" would replace.
        // A plain search finds it for a piece of any length, where a
        // backtracking regex engine gives up at about ten million characters.
        const size_t last = piece.Text().rfind("scrp");
        if (last != wxString::npos)
            piece = piece.Sub(last);
        requests.push_back(std::move(piece));
    }
    return requests;
}

wxArrayString SplitEventScripts(const wxString& eventText)
{
    wxArrayString requests;
    for (const TracedText& request : SplitEventScripts(TracedText(eventText, 0)))
        requests.Add(request.Text());
    return requests;
}

} // namespace zv
