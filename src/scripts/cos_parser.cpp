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

// The part without its blanks at both ends.
TracedText Trimmed(const TracedText& part)
{
    const wxString& text = part.Text();
    size_t begin = 0;
    size_t end = text.length();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return part.Sub(begin, end - begin);
}

void BlankLineBreaks(wxString& text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (IsLineBreak(text[i]))
            text[i] = ' ';
}

// Authors comment with "*" lines. Files without any "*" are left exactly as
// they are, carriage returns included; line joining deals with those later.
TracedText RemoveCommentLines(const TracedText& traced)
{
    const wxString& text = traced.Text();
    if (text.find('*') == wxString::npos)
        return traced;

    TracedText kept;
    const size_t length = text.length();
    // The next "*" is looked up once and kept until its line comes: one pass
    // over a long file, not one per line.
    size_t star = text.find('*');
    size_t start = 0;
    while (start < length)
    {
        const size_t lineFeed = text.find('\n', start);
        const size_t end = lineFeed == wxString::npos ? length : lineFeed + 1;
        const size_t lineStart = start;
        start = end;

        if (star != wxString::npos && star < lineStart)
            star = text.find('*', lineStart);
        if (star == wxString::npos || star >= end)
        {
            kept.Append(traced.Sub(lineStart, end - lineStart));
            continue;
        }
        TracedText line;
        size_t from = lineStart;
        for (size_t i = lineStart; i < end; ++i)
            if (text[i] == '\r')
            {
                line.Append(traced.Sub(from, i - from));
                from = i + 1;
            }
        line.Append(traced.Sub(from, end - from));
        size_t first = 0;
        while (first < line.Length() && IsBlank(line.Text()[first]))
            ++first;
        if (first < line.Length() && line.Text()[first] == '*')
            continue;
        kept.Append(line.Sub(first));
    }
    return kept;
}

void JoinPartLines(TracedText& part)
{
    part.EditInPlace([](wxString& text) { zv::JoinScriptLines(text); });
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

CosParts SplitCosText(const TracedText& file)
{
    CosParts parts;
    TracedText text = file;
    const size_t nul = text.Text().find(wxUniChar(0));
    if (nul != wxString::npos)
        text = text.Sub(0, nul);

    text = RemoveCommentLines(text);

    size_t firstLetter = 0;
    while (firstLetter < text.Length() && !IsLetter(text.Text()[firstLetter]))
        ++firstLetter;
    if (firstLetter == text.Length())
        return parts;
    text = text.Sub(firstLetter);

    const size_t scrp = text.Text().find("scrp");
    if (scrp == wxString::npos)
    {
        parts.install = text;
    }
    else
    {
        parts.install = text.Sub(0, scrp);
        const size_t rscr = text.Text().find("rscr", scrp);
        if (rscr == wxString::npos)
        {
            parts.event = text.Sub(scrp);
        }
        else
        {
            parts.event = text.Sub(scrp, rscr - scrp);
            parts.remove = text.Sub(rscr);
        }
    }

    JoinPartLines(parts.event);
    JoinPartLines(parts.install);
    JoinPartLines(parts.remove);

    parts.install = Trimmed(parts.install);
    if (parts.install.Text().StartsWith("iscr"))
    {
        // Whatever the last four characters are, they stand where "endm" belongs.
        TracedText body = parts.install.Sub(4);
        if (body.Length() >= 4)
        {
            parts.installEnd = body.Sub(body.Length() - 4);
            body = body.Sub(0, body.Length() - 4);
        }
        parts.install = body;
    }

    parts.event = Trimmed(parts.event);
    parts.remove = Trimmed(parts.remove);

    if (parts.remove.Text().StartsWith("rscr"))
    {
        parts.removeStart = parts.remove.Sub(0, 4);
        TracedText body = parts.remove.Sub(4);
        if (body.Length() >= 4 && AsciiEqualNoCase(body.Text().Right(4), "endm"))
            body = body.Sub(0, body.Length() - 4);
        parts.remove = body;
    }
    return parts;
}

void SplitCosText(wxString text, wxString& install, wxString& event, wxString& remove)
{
    const CosParts parts = SplitCosText(TracedText(text, 0));
    install = parts.install.Text();
    event = parts.event.Text();
    remove = parts.remove.Text();
}

} // namespace zv
