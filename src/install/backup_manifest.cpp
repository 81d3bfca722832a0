#include "install/backup_manifest.h"

namespace backup
{

namespace
{

const char kNone[] = "-";
const char kTrailer[] = "end of manifest";

std::string Escape(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes)
    {
        if (c < 32 || c == '%' || c == 127)
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Unescape(const std::string& text, std::string& bytes)
{
    bytes.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool IsDigest(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool ParseSize(const std::string& text, std::uint64_t& size)
{
    if (text.empty() || text.size() > 19)
        return false;
    size = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        size = size * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        size_t end = line.find(separator, start);
        parts.push_back(line.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

bool ParseRecord(const std::string& line, Record& record)
{
    std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() != 5 || !IsDigest(fields[4]))
        return false;
    record = Record();
    record.installedSha = fields[4];
    if (!Unescape(fields[1], record.gamePath) || record.gamePath.empty())
        return false;
    if (fields[0] == kNone)
        return fields[2] == kNone && fields[3] == kNone;
    record.originalSha = fields[3];
    return Unescape(fields[0], record.copy) && !record.copy.empty() &&
           ParseSize(fields[2], record.size) && IsDigest(record.originalSha);
}

} // namespace

std::string Encode(const std::vector<Record>& records)
{
    std::string text = std::string(kHeader) + "\n";
    for (const Record& r : records)
    {
        if (r.Kept())
            text += Escape(r.copy) + "\t" + Escape(r.gamePath) + "\t" + std::to_string(r.size) +
                    "\t" + r.originalSha;
        else
            text += std::string(kNone) + "\t" + Escape(r.gamePath) + "\t" + kNone + "\t" + kNone;
        text += "\t" + r.installedSha + "\n";
    }
    return text + kTrailer + "\n";
}

bool Decode(const std::string& bytes, std::vector<Record>& records)
{
    records.clear();
    // The last line ends the manifest: one cut anywhere, even after a whole record, is
    // told from a whole one.
    if (bytes.empty() || bytes.back() != '\n')
        return false;
    std::vector<std::string> lines = Split(bytes.substr(0, bytes.size() - 1), '\n');
    if (lines.size() < 2 || lines.front() != kHeader || lines.back() != kTrailer)
        return false;
    for (size_t i = 1; i + 1 < lines.size(); ++i)
    {
        Record record;
        if (!ParseRecord(lines[i], record))
        {
            records.clear();
            return false;
        }
        records.push_back(std::move(record));
    }
    return true;
}

} // namespace backup
