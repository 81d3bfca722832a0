#include "scripts/script_texts.h"

#include <algorithm>
#include <string>

namespace zv
{

namespace
{

// The log pane shows one line per message: a request's line breaks, and any
// other byte that would move or hide text there, are spelled out.
wxString Excerpt(const wxString& text, std::size_t bytes)
{
    wxString out;
    const std::size_t length = std::min(bytes, text.length());
    for (std::size_t i = 0; i < length; ++i)
    {
        const wxUniChar::value_type c = text[i].GetValue();
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f)
            out += wxString::Format("\\x%02x", static_cast<unsigned>(c));
        else
            out += text[i];
    }
    return out;
}

} // namespace

wxString DescribeFailedRequest(const TracedText& request, const SourceFiles& files)
{
    const wxString& text = request.Text();
    // Leading blanks are the separators between files' parts; the text an author
    // wrote starts at the first character after them.
    std::size_t first = 0;
    while (first < text.length() && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    const Place place = files.Locate(request.FirstKnownFrom(first));
    wxString line = "Failed request ";
    if (place.line == 0)
        line += "of the client's own";
    else
        line << "from " << place.file << ':' << static_cast<unsigned long>(place.line);
    line << " (" << static_cast<unsigned long>(text.length()) << " bytes): " << Excerpt(text, 60);
    return line;
}

} // namespace zv
