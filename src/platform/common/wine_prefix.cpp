#include "platform/wine_prefix.h"
#include "platform/text_bytes.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace zv
{

namespace fs = std::filesystem;

namespace
{

fs::path ToPath(const wxString& text)
{
    return fs::u8path(std::string(text.utf8_str()));
}

wxString FromPath(const fs::path& path)
{
    return wxString::FromUTF8(path.u8string());
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads an escaped text of system.reg from line[at] up to the unescaped end
// character, leaving at just past it. Wine writes every character above 127 as
// \x and up to four hex digits (UTF-16 units, so a letter beyond the first
// plane comes as two), control characters as C or octal escapes, and puts a
// backslash before a backslash and before the end character. False when the
// end character never comes: a damaged line.
bool Unescape(const std::string& line, size_t& at, char end, wxString& text)
{
    std::string utf8;
    bool rawHigh = false;
    char16_t pendingHigh = 0;
    auto unit = [&](char32_t u)
    {
        if (pendingHigh && u >= 0xDC00 && u <= 0xDFFF)
        {
            AppendUtf8(utf8, 0x10000 + ((pendingHigh - 0xD800) << 10) + (u - 0xDC00));
            pendingHigh = 0;
            return;
        }
        if (pendingHigh)
            AppendUtf8(utf8, 0xFFFD);
        pendingHigh = 0;
        if (u >= 0xD800 && u <= 0xDBFF)
            pendingHigh = static_cast<char16_t>(u);
        else
            AppendUtf8(utf8, u >= 0xDC00 && u <= 0xDFFF ? 0xFFFD : u);
    };
    while (at < line.size())
    {
        char c = line[at++];
        if (c == end)
        {
            if (pendingHigh)
                AppendUtf8(utf8, 0xFFFD);
            text = wxString::FromUTF8(utf8.data(), utf8.size());
            // Wine writes no raw byte above 127; a file edited by hand in a
            // single-byte code page still reads as its bytes.
            if (text.empty() && !utf8.empty() && rawHigh)
                text = FromBytes(utf8);
            return true;
        }
        if (c != '\\')
        {
            if (static_cast<unsigned char>(c) < 0x80)
            {
                unit(static_cast<unsigned char>(c));
                continue;
            }
            // A raw byte goes through as it stands.
            if (pendingHigh)
                AppendUtf8(utf8, 0xFFFD);
            pendingHigh = 0;
            utf8 += c;
            rawHigh = true;
            continue;
        }
        if (at >= line.size())
            return false;
        c = line[at++];
        switch (c)
        {
        case 'a':
            unit('\a');
            break;
        case 'b':
            unit('\b');
            break;
        case 'e':
            unit(0x1B);
            break;
        case 'f':
            unit('\f');
            break;
        case 'n':
            unit('\n');
            break;
        case 'r':
            unit('\r');
            break;
        case 't':
            unit('\t');
            break;
        case 'v':
            unit('\v');
            break;
        case 'x':
        {
            char32_t u = 0;
            int digits = 0;
            for (int d; digits < 4 && at < line.size() && (d = HexDigit(line[at])) >= 0; ++digits)
            {
                u = u * 16 + d;
                ++at;
            }
            unit(digits ? u : U'x');
            break;
        }
        default:
            if (c >= '0' && c <= '7')
            {
                char32_t u = c - '0';
                for (int digits = 1;
                     digits < 3 && at < line.size() && line[at] >= '0' && line[at] <= '7'; ++digits)
                    u = u * 8 + (line[at++] - '0');
                unit(u);
            }
            else
            {
                unit(static_cast<unsigned char>(c));
            }
        }
    }
    return false;
}

bool StartsWithNoCase(const wxString& text, const wxString& start, wxString& rest)
{
    if (text.length() < start.length() || !AsciiEqualNoCase(text.substr(0, start.length()), start))
        return false;
    rest = text.substr(start.length());
    return true;
}

// The value's string when the line holds "name"="text" (or an expandable
// string, str(2):"text"); anything else is not what is looked for.
bool ReadStringLine(const std::string& line, const wxString& name, wxString& value)
{
    size_t at = 0;
    wxString lineName;
    if (line.compare(0, 2, "@=") == 0)
        at = 1; // the key's default value, which has no name
    else if (line.empty() || line[0] != '"' || !Unescape(line, ++at, '"', lineName))
        return false;
    if (!AsciiEqualNoCase(lineName, name) || at >= line.size() || line[at] != '=')
        return false;
    ++at;
    if (line.compare(at, 7, "str(2):") == 0)
        at += 7;
    if (at >= line.size() || line[at] != '"')
        return false;
    ++at;
    return Unescape(line, at, '"', value);
}

} // namespace

bool ReadSystemRegString(const std::string& systemReg, const wxString& key, const wxString& name,
                         wxString& value)
{
    const wxString software = "Software\\";
    wxString rest;
    wxString key32;
    if (StartsWithNoCase(key, software, rest))
        key32 = software + "Wow6432Node\\" + rest;

    bool found = false;
    bool found32 = false;
    int section = 0; // 0: another key, 1: the key, 2: its 32-bit view
    size_t start = 0;
    while (start < systemReg.size())
    {
        size_t end = systemReg.find('\n', start);
        if (end == std::string::npos)
            end = systemReg.size();
        std::string line = systemReg.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line[0] == '[')
        {
            size_t at = 1;
            wxString sectionKey;
            section = 0;
            if (Unescape(line, at, ']', sectionKey))
            {
                if (!key32.empty() && AsciiEqualNoCase(sectionKey, key32))
                    section = 2;
                else if (AsciiEqualNoCase(sectionKey, key))
                    section = 1;
            }
            continue;
        }
        if (section == 0 || (section == 1 && found32))
            continue;
        wxString read;
        if (!ReadStringLine(line, name, read))
            continue;
        // A later line of the same key wins, as when Wine loads the file.
        value = read;
        found = true;
        found32 = found32 || section == 2;
    }
    return found;
}

bool MapWindowsPath(const wxString& prefix, const wxString& windowsPath, wxString& linuxPath)
{
    if (windowsPath.length() < 2 || windowsPath[1] != ':')
        return false;
    const wxUniChar letter = windowsPath[0];
    if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')))
        return false;
    // Wine names the drive links in lower case: "c:", "d:", ...
    const wxString drive = AsciiLower(wxString(letter)) + ":";
    std::error_code ec;
    fs::path current = fs::canonical(ToPath(prefix) / "dosdevices" / ToPath(drive), ec);
    if (ec || !fs::is_directory(current, ec))
        return false;
    const fs::path root = current;

    wxString rest = windowsPath.substr(2);
    rest.Replace("/", "\\");
    size_t start = 0;
    while (start <= rest.length())
    {
        size_t end = rest.find('\\', start);
        if (end == wxString::npos)
            end = rest.length();
        const wxString part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            if (current != root)
                current = current.parent_path();
            continue;
        }
        fs::path next = current / ToPath(part);
        // The game's installer and the player do not always spell a folder
        // with the case it has on the disk; Windows does not mind.
        if (!fs::exists(fs::symlink_status(next, ec)) && fs::is_directory(current, ec))
        {
            for (fs::directory_iterator it(current, ec), stop; !ec && it != stop; it.increment(ec))
            {
                if (AsciiEqualNoCase(FromPath(it->path().filename()), part))
                {
                    next = it->path();
                    break;
                }
            }
        }
        current = next;
    }
    linuxPath = FromPath(current);
    return true;
}

wxString WinePrefixHolding(const wxString& folder)
{
    if (folder.empty())
        return wxString();
    std::error_code ec;
    fs::path current = fs::weakly_canonical(ToPath(folder), ec);
    if (ec)
        return wxString();
    for (;;)
    {
        if (fs::is_regular_file(current / "system.reg", ec) &&
            fs::is_directory(current / "dosdevices", ec))
            return FromPath(current);
        fs::path parent = current.parent_path();
        if (parent == current || parent.empty())
            return wxString();
        current = parent;
    }
}

} // namespace zv
