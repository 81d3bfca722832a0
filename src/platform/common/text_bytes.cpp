#include "platform/text_bytes.h"

#include <type_traits>

namespace zv
{

// The client's strings hold wide characters (wxUSE_UNICODE_WCHAR, on Linux and
// Windows alike), so a byte is one character of the string's own buffer: the
// engine's replies and requests, up to hundreds of kilobytes each, are
// converted in one pass without a call per character.
#if wxUSE_UNICODE_WCHAR

std::string ToBytes(const wxString& text)
{
    const wxStringCharType* chars = text.wx_str();
    std::string out(text.length(), '\0');
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const auto c = static_cast<std::make_unsigned_t<wxStringCharType>>(chars[i]);
        out[i] = c <= 0xff ? static_cast<char>(c) : '?';
    }
    return out;
}

wxString FromBytes(const char* data, std::size_t size)
{
    wxString out;
    {
        wxStringBufferLength buffer(out, size);
        wxStringCharType* chars = buffer;
        for (std::size_t i = 0; i < size; ++i)
            chars[i] = static_cast<wxStringCharType>(static_cast<unsigned char>(data[i]));
        buffer.SetLength(size);
    }
    return out;
}

#else

std::string ToBytes(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        wxUniChar c = *it;
        out += c.GetValue() <= 0xff ? static_cast<char>(c.GetValue()) : '?';
    }
    return out;
}

wxString FromBytes(const char* data, std::size_t size)
{
    wxString out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        out += wxUniChar(static_cast<unsigned int>(static_cast<unsigned char>(data[i])));
    return out;
}

#endif

static wxUniChar AsciiLowerChar(wxUniChar c)
{
    wxUniChar::value_type v = c.GetValue();
    return (v >= 'A' && v <= 'Z') ? wxUniChar(v + ('a' - 'A')) : c;
}

wxString AsciiLower(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        out += AsciiLowerChar(*it);
    return out;
}

bool AsciiEqualNoCase(const wxString& a, const wxString& b)
{
    if (a.length() != b.length())
        return false;
    for (wxString::const_iterator i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (AsciiLowerChar(*i) != AsciiLowerChar(*j))
            return false;
    return true;
}

} // namespace zv
