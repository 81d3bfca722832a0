// backup/manifest: what the client keeps of the game files its add-on replaces.
// Text a player can read: a header line, one line per game file the add-on
// installed, and "end of manifest"; the fields of a file's line are parted by tabs:
//
//   kept copy   game path   size   SHA-256 of the original   SHA-256 of what was installed
//
// The kept copy is "<game folder kind>/<name>" below backup/; a file that was not
// there before the add-on has "-" for the copy, the size and the original's digest.
// Bytes below 32, '%' and 127 in names and paths are written as %XX.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace backup
{

constexpr char kHeader[] = "zorvani backup manifest 1";

struct Record
{
    // The kept copy's place below backup/, '/' between kind and name; empty: nothing kept.
    std::string copy;
    // The game file, as the bytes of its full path.
    std::string gamePath;
    std::uint64_t size = 0;
    // Lower-case hex; originalSha is empty when nothing was kept.
    std::string originalSha;
    std::string installedSha;

    bool Kept() const { return !copy.empty(); }
};

std::string Encode(const std::vector<Record>& records);
// False for anything but a manifest this encoder could have written: a damaged one
// is never half-believed, since the removal acts on it.
bool Decode(const std::string& bytes, std::vector<Record>& records);

} // namespace backup
