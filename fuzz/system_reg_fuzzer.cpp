// Reads arbitrary bytes as a Wine prefix's system.reg. Whatever the text before
// it, the game's key written after it as Wine writes keys (a value from the
// input, its letters escaped) must give that value back exactly.
#include "fuzz_check.h"
#include "platform/wine_prefix.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{

const char kKey[] = "Software\\Creature Labs\\Docking Station\\InstallBlast";

bool IsHex(wchar_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A value as Wine writes it: a backslash and a quote escaped, control
// characters and letters above 127 as \x and hex digits (UTF-16 units).
std::string WineEscaped(const wxString& value)
{
    std::u16string units;
    for (wxUniChar c : value)
    {
        const unsigned code = c.GetValue();
        if (code >= 0x10000)
        {
            units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        else
        {
            units += static_cast<char16_t>(code);
        }
    }
    std::string out;
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t u = units[i];
        if (u >= 128 || u < 32)
        {
            char buffer[16];
            const bool hexFollows = i + 1 < units.size() && IsHex(units[i + 1]);
            std::snprintf(buffer, sizeof buffer, hexFollows ? "\\x%04x" : "\\x%x", u);
            out += buffer;
            continue;
        }
        if (u == '\\' || u == '"')
            out += '\\';
        out += static_cast<char>(u);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    wxString value = "untouched";
    if (!zv::ReadSystemRegString(text, kKey, "Directory", value))
        FUZZ_CHECK(value == "untouched");

    // The input as a value: its text where it is UTF-8, else its bytes as letters.
    // wx's decoder also takes forms of code points beyond U+10FFFF and of lone
    // surrogates, which no registry value can carry as letters (the reader gives
    // U+FFFD for a lone surrogate); such an input is read as bytes too.
    wxString written = wxString::FromUTF8(text.data(), text.size());
    for (wxUniChar c : written)
    {
        const unsigned code = c.GetValue();
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            written.clear();
            break;
        }
    }
    if (written.empty())
        written = wxString(text.data(), wxConvISO8859_1, text.size());
    const std::string more =
        text +
        "\n[Software\\\\Wow6432Node\\\\Creature Labs\\\\Docking Station\\\\InstallBlast] 1\n"
        "\"Directory\"=\"" +
        WineEscaped(written) + "\"\n";
    wxString read;
    FUZZ_CHECK(zv::ReadSystemRegString(more, kKey, "directory", read));
    FUZZ_CHECK(read == written);
    return 0;
}
