// Texts cross the engine interface, COS files and the file list as 8-bit bytes
// in the game's code page. These conversions keep every byte value: byte n is
// character n, so a name read from the engine goes back as the same bytes.
#pragma once

#include <string>
#include <string_view>
#include <wx/string.h>

namespace zv
{

// One byte per character; a character above 255 (never read from the game,
// but a user could type one) becomes '?'.
std::string ToBytes(const wxString& text);

// Byte n becomes character n.
wxString FromBytes(const char* data, std::size_t size);
inline wxString FromBytes(std::string_view bytes)
{
    return FromBytes(bytes.data(), bytes.size());
}

// ASCII-only lower-casing and comparison: file and world names must not
// depend on the user's locale.
wxString AsciiLower(const wxString& text);
bool AsciiEqualNoCase(const wxString& a, const wxString& b);

} // namespace zv
