// SHA-256 of bytes and of files: how the backup tells the game's original bytes
// from what the add-on put there.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <wx/string.h>

namespace zv
{

class Sha256
{
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest of everything given, as 64 lower-case hex digits; the object is spent.
    std::string HexDigest();

  private:
    // The 32 bytes of the digest; false when the platform's hashing failed.
    bool Finish(unsigned char* digest);

    struct State;
    std::unique_ptr<State> m_state;
};

// The digest of bytes in memory.
std::string Sha256Hex(const std::string& bytes);
// The digest of a whole file and its size; false (nothing logged) when it cannot be read.
bool FileSha256(const wxString& path, std::string& hex, unsigned long long& size);

} // namespace zv
