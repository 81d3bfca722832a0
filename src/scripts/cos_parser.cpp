#include "scripts/cos_parser.h"

#include "platform/text_bytes.h"

namespace zv
{

namespace
{

// The file's bytes are in the game's code page; a locale-aware test would
// treat bytes above 127 as letters or blanks depending on the user's system.
bool IsBlank(wxUniChar c)
{
    const wxUniChar::value_type v = c.GetValue();
    return v == ' ' || v == '\t' || v == '\n' || v == '\v' || v == '\f' || v == '\r';
}

bool IsLetter(wxUniChar c)
{
    const wxUniChar::value_type v = c.GetValue();
    return (v >= 'A' && v <= 'Z') || (v >= 'a' && v <= 'z');
}

bool IsLineBreak(wxUniChar c)
{
    return c == '\n' || c == '\r';
}

wxString Trimmed(const wxString& text)
{
    size_t begin = 0;
    size_t end = text.length();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

void BlankLineBreaks(wxString& text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (IsLineBreak(text[i]))
            text[i] = ' ';
}

// Authors comment with "*" lines. Files without any "*" are left exactly as
// they are, carriage returns included; line joining deals with those later.
wxString RemoveCommentLines(const wxString& text)
{
    if (text.find('*') == wxString::npos)
        return text;

    wxString kept;
    kept.reserve(text.length());
    const size_t length = text.length();
    size_t start = 0;
    while (start < length)
    {
        const size_t lineFeed = text.find('\n', start);
        const size_t end = lineFeed == wxString::npos ? length : lineFeed + 1;
        wxString line = text.substr(start, end - start);
        start = end;

        if (line.find('*') == wxString::npos)
        {
            kept += line;
            continue;
        }
        line.Replace("\r", wxEmptyString, true);
        size_t first = 0;
        while (first < line.length() && IsBlank(line[first]))
            ++first;
        if (first < line.length() && line[first] == '*')
            continue;
        kept += line.substr(first);
    }
    return kept;
}

} // namespace

void JoinScriptLines(wxString& text)
{
    const size_t length = text.length();
    size_t pos = 0;
    for (;;)
    {
        const size_t open = text.find('"', pos);
        if (open == wxString::npos)
        {
            BlankLineBreaks(text, pos, length);
            return;
        }
        BlankLineBreaks(text, pos, open);

        size_t close = text.find('"', open + 1);
        while (close != wxString::npos && close >= 2 && text[close - 1] == '\\')
            close = text.find('"', close + 1);
        if (close == wxString::npos)
        {
            // A string that never closes does not protect its line breaks.
            BlankLineBreaks(text, open + 1, length);
            return;
        }
        pos = close + 1;
    }
}

void SplitCosText(wxString text, wxString& install, wxString& event, wxString& remove)
{
    install.clear();
    event.clear();
    remove.clear();

    const size_t nul = text.find(wxUniChar(0));
    if (nul != wxString::npos)
        text.erase(nul);

    text = RemoveCommentLines(text);

    size_t firstLetter = 0;
    while (firstLetter < text.length() && !IsLetter(text[firstLetter]))
        ++firstLetter;
    if (firstLetter == text.length())
        return;
    text.erase(0, firstLetter);

    const size_t scrp = text.find("scrp");
    if (scrp == wxString::npos)
    {
        install = text;
    }
    else
    {
        install = text.substr(0, scrp);
        const size_t rscr = text.find("rscr", scrp);
        if (rscr == wxString::npos)
        {
            event = text.substr(scrp);
        }
        else
        {
            event = text.substr(scrp, rscr - scrp);
            remove = text.substr(rscr);
        }
    }

    JoinScriptLines(event);
    JoinScriptLines(install);
    JoinScriptLines(remove);

    install = Trimmed(install);
    if (install.StartsWith("iscr"))
    {
        // Whatever the last four characters are, they stand where "endm" belongs.
        wxString body = install.substr(4);
        if (body.length() >= 4)
            body.RemoveLast(4);
        install = body;
    }

    event = Trimmed(event);
    remove = Trimmed(remove);

    if (remove.StartsWith("rscr"))
    {
        wxString body = remove.substr(4);
        if (body.length() >= 4 && AsciiEqualNoCase(body.Right(4), "endm"))
            body.RemoveLast(4);
        remove = body;
    }
}

} // namespace zv
