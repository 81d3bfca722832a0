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

// Reaches through line breaks: the piece may span many lines inside strings,
// and the header's own "\n" has been inserted by then.
const char* const kPrefixPattern = ".*scrp";

} // namespace

wxArrayString SplitEventScripts(const wxString& eventText)
{
    // Both patterns are greedy in a way that gives the same match under
    // leftmost-longest (POSIX) and leftmost-first (PCRE) engines: the header's
    // runs alternate between disjoint classes, and ".*" backs off only as far
    // as the last "scrp".
    // The engine's failure to match is not the user's business: the log of
    // the client would show a bare "failed to find match".
    wxLogNull quiet;
    wxRegEx header(kHeaderPattern, wxRE_EXTENDED);
    wxRegEx prefix(kPrefixPattern, wxRE_EXTENDED);

    wxArrayString requests;
    size_t pos = 0;
    for (;;)
    {
        const size_t endm = eventText.find("endm", pos);
        if (endm == wxString::npos)
            break;
        wxString piece = eventText.substr(pos, endm - pos);
        pos = endm + 4;

        size_t start = 0;
        size_t length = 0;
        if (header.Matches(piece) && header.GetMatch(&start, &length))
            piece.insert(start + length, "\n");
        if (prefix.Matches(piece) && prefix.GetMatch(&start, &length))
        {
            piece.replace(start, length, "scrp");
        }
        else
        {
            // A backtracking engine gives up on ".*" when a piece runs on for
            // millions of characters after its last "scrp" (the installed
            // PCRE2 does at about ten million). The match is then known anyway:
            // from the start through the last "scrp".
            const size_t last = piece.rfind("scrp");
            if (last != wxString::npos)
                piece.erase(0, last);
        }
        requests.Add(piece);
    }
    return requests;
}

} // namespace zv
