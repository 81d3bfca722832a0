#include "scripts/cos_parser.h"

#include "platform/text_bytes.h"

#include <algorithm>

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

void BlankLineBreaks(wxString& text, size_t from, size_t to)
{
    // Read through the string's own characters; only the breaks are written.
    const wxStringCharType* chars = text.wx_str();
    for (size_t i = from; i < to; ++i)
        if (chars[i] == '\n' || chars[i] == '\r')
            text[i] = ' ';
}

// Authors comment with "*" lines. Files without any "*" are left exactly as
// they are, carriage returns included; line joining deals with those later.
TracedText RemoveCommentLines(const TracedText& traced)
{
    const wxString& text = traced.Text();
    size_t star = text.find('*');
    if (star == wxString::npos)
        return traced;

    TracedText kept;
    const size_t length = text.length();
    kept.Reserve(length);
    // Lines without a "*" are kept as they are, a run of them in one piece.
    // The next "*" is looked up once and kept until its line comes: one pass
    // over a long file, not one per line.
    size_t keptFrom = 0;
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
            continue;
        kept.Append(traced, keptFrom, lineStart - keptFrom);
        keptFrom = end;
        // A line with a "*" loses its carriage returns and its leading blanks
        // (a carriage return is a blank too); one that then starts with "*" goes.
        size_t first = lineStart;
        while (first < end && IsBlank(text[first]))
            ++first;
        if (text[first] == '*')
            continue;
        size_t from = first;
        for (size_t i = first; i < end; ++i)
            if (text[i] == '\r')
            {
                kept.Append(traced, from, i - from);
                from = i + 1;
            }
        kept.Append(traced, from, end - from);
    }
    kept.Append(traced, keptFrom, length - keptFrom);
    return kept;
}

// The part [from, to) of text without its blanks at both ends, its line breaks
// outside strings joined. Trimming before joining gives the same text as
// joining before trimming: joining turns blanks into blanks and moves no
// quote. Each part is copied out of the file's text once.
TracedText JoinedPart(const TracedText& text, size_t from, size_t to)
{
    const wxString& chars = text.Text();
    while (from < to && IsBlank(chars[from]))
        ++from;
    while (to > from && IsBlank(chars[to - 1]))
        --to;
    TracedText part = text.Sub(from, to - from);
    part.EditInPlace([](wxString& joined) { zv::JoinScriptLines(joined); });
    return part;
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
    // The text ends at its first NUL. It is copied only where comment lines
    // change it.
    size_t end = std::min(file.Text().find(wxUniChar(0)), file.Length());
    TracedText uncommented;
    const TracedText* text = &file;
    if (file.Text().find('*') < end)
    {
        uncommented = RemoveCommentLines(end < file.Length() ? file.Sub(0, end) : file);
        text = &uncommented;
        end = uncommented.Length();
    }
    const wxString& chars = text->Text();

    size_t first = 0;
    while (first < end && !IsLetter(chars[first]))
        ++first;
    if (first == end)
        return parts;

    // Wide literals: a narrow one is converted through the locale at every search.
    size_t scrp = chars.find(L"scrp", first);
    if (scrp != wxString::npos && scrp >= end)
        scrp = wxString::npos;
    parts.install = JoinedPart(*text, first, scrp == wxString::npos ? end : scrp);
    if (scrp != wxString::npos)
    {
        size_t rscr = chars.find(L"rscr", scrp);
        if (rscr != wxString::npos && rscr >= end)
            rscr = wxString::npos;
        parts.event = JoinedPart(*text, scrp, rscr == wxString::npos ? end : rscr);
        if (rscr != wxString::npos)
            parts.remove = JoinedPart(*text, rscr, end);
    }

    if (parts.install.Text().StartsWith(L"iscr"))
    {
        // Whatever the last four characters are, they stand where "endm" belongs.
        const size_t length = parts.install.Length();
        if (length >= 8)
        {
            parts.installEnd = parts.install.Sub(length - 4);
            parts.install = parts.install.Sub(4, length - 8);
        }
        else
            parts.install = parts.install.Sub(4);
    }

    if (parts.remove.Text().StartsWith(L"rscr"))
    {
        parts.removeStart = parts.remove.Sub(0, 4);
        size_t body = parts.remove.Length() - 4;
        if (body >= 4 && AsciiEqualNoCase(parts.remove.Text().Right(4), L"endm"))
            body -= 4;
        parts.remove = parts.remove.Sub(4, body);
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
