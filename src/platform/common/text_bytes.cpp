#include "platform/text_bytes.h"

namespace zv
{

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
