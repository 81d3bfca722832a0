#include "scripts/event_scripts.h"

namespace zv
{

namespace
{

bool IsHeaderBlank(wxUniChar c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

// The end of the header "scrp family genus species event" that starts at at, or
// npos: "scrp", then four times blanks (space or tab) followed by digits, each
// run as long as it goes. This is the match, from a "scrp", of the regular
// expression "scrp[ \t]+[0-9]+[ \t]+[0-9]+[ \t]+[0-9]+[ \t]+[0-9]+": its runs
// alternate between disjoint classes, so the longest match and the first a
// backtracking engine finds are this one.
size_t HeaderEnd(const wxString& text, size_t at, size_t end)
{
    size_t i = at + 4;
    for (int number = 0; number < 4; ++number)
    {
        const size_t blanks = i;
        while (i < end && IsHeaderBlank(text[i]))
            ++i;
        const size_t digits = i;
        while (i < end && IsDigit(text[i]))
            ++i;
        if (digits == blanks || i == digits)
            return wxString::npos;
    }
    return i;
}

} // namespace

std::vector<TracedText> SplitEventScripts(const TracedText& eventText)
{
    std::vector<TracedText> requests;
    const wxString& text = eventText.Text();
    // Wide literals: a narrow one is converted through the locale at every search.
    const wchar_t* const kScrp = L"scrp";
    const TracedText lineBreak = TracedText::Added(L"\n");
    size_t pos = 0;
    for (;;)
    {
        const size_t endm = text.find(L"endm", pos);
        if (endm == wxString::npos)
            break;
        // The piece before this "endm": [pos, endm). Its first header, the
        // leftmost match of the header pattern, gets a "\n" after it.
        // Everything from the start through the last "scrp" becomes one "scrp",
        // across line breaks: what a leftmost-longest ".*scrp" would replace. A
        // plain search finds it for a piece of any length, where a backtracking
        // regex engine gives up at about ten million characters. The "\n" added
        // after the header neither makes nor breaks a "scrp" (the header ends
        // in a digit), so the last one is looked for in the piece as it was.
        size_t header = wxString::npos;
        size_t headerEnd = wxString::npos;
        size_t last = wxString::npos;
        for (size_t at = text.find(kScrp, pos); at != wxString::npos && at < endm;
             at = text.find(kScrp, at + 4))
        {
            last = at;
            if (header == wxString::npos)
            {
                headerEnd = HeaderEnd(text, at, endm);
                if (headerEnd != wxString::npos)
                    header = at;
            }
        }
        const size_t from = last == wxString::npos ? pos : last;

        TracedText request;
        request.Reserve(endm - from + 1);
        if (header != wxString::npos && from <= header)
        {
            request.Append(eventText, from, headerEnd - from);
            request.Append(lineBreak);
            request.Append(eventText, headerEnd, endm - headerEnd);
        }
        else
            request.Append(eventText, from, endm - from);
        requests.push_back(std::move(request));
        pos = endm + 4;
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
