/*
 * Hashes strings and whole files through one Sha256 object each and gives the digest as lower-case
 * hex. An empty string means the digest could not be finished.
 */
#include "platform/sha256.h"

#include <memory>
#include <wx/file.h>
#include <wx/log.h>

namespace zv
{

namespace
{
const std::size_t kMaxBuffer = 1 << 20;
} // namespace

std::string Sha256::HexDigest()
{
    unsigned char digest[32];
    if (!Finish(digest))
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest)
    {
        // High half first: 0xAF becomes "af".
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

std::string Sha256Hex(const std::string& bytes)
{
    Sha256 sha;
    sha.Update(bytes.data(), bytes.size());
    return sha.HexDigest();
}

bool FileSha256(const wxString& path, std::string& hex, unsigned long long& size)
{
    wxLogNull quiet;
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;
    Sha256 sha;
    // No larger than the file and left uninitialised: thousands of small files
    // would otherwise each pay for clearing a megabyte.
    wxFileOffset length = file.Length();
    // The extra byte keeps the buffer from being empty: a 100-byte file gets 101 bytes, an empty
    // one gets 1, so a read of 0 can only mean the end.
    const std::size_t bufferSize =
        length >= 0 && static_cast<unsigned long long>(length) < kMaxBuffer
            ? static_cast<std::size_t>(length) + 1
            : kMaxBuffer;
    std::unique_ptr<char[]> buffer(new char[bufferSize]);
    size = 0;
    for (;;)
    {
        ssize_t got = file.Read(buffer.get(), bufferSize);
        if (got == wxInvalidOffset)
            return false;
        if (got == 0)
            break;
        sha.Update(buffer.get(), static_cast<std::size_t>(got));
        // Counts what was really hashed, not the length asked for earlier. After a failed read it
        // holds a partial count while hex is untouched.
        size += static_cast<unsigned long long>(got);
    }
    hex = sha.HexDigest();
    return !hex.empty();
}

} // namespace zv
