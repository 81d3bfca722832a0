// The file list (filelist.hxl): its format, a model of it in memory, and the one
// decoder and one encoder between the two. 32-bit little-endian integers and
// length-prefixed strings; reading never trusts a length or a count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace filelist
{

// The header: the format mark, then the data section's length in bytes; the data
// section (its count, then its entries) starts right after it.
constexpr std::int32_t kFormatMark = 4;
constexpr std::size_t kDataLengthOffset = 4;
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kDataCountOffset = kHeaderSize;
// Smallest entries: name length + stamp + reserved, and name length + stamp + world count.
constexpr std::size_t kMinDataEntry = 12;
constexpr std::size_t kMinScriptEntry = 12;
// A world name is at least its length.
constexpr std::size_t kMinWorldName = 4;

// Reads from bytes held in memory; every read fails rather than pass the end.
class ByteReader
{
  public:
    ByteReader(const char* data, std::size_t size) : m_data(data), m_size(size) {}
    explicit ByteReader(const std::string& bytes) : ByteReader(bytes.data(), bytes.size()) {}

    // False at the end of the bytes.
    bool ReadInt32(std::int32_t& value);
    // A length, then that many bytes; false for a negative length or one past the end.
    bool ReadString(std::string& value);
    // Passes a length-prefixed string without keeping it.
    bool SkipString();
    // Moves to an absolute position; false beyond the end.
    bool Seek(std::size_t position);
    // A count of items each at least minItemSize bytes: false when negative or when
    // that many items cannot fit in what is left, so a forged count costs nothing.
    bool ReadCount(std::int32_t& count, std::size_t minItemSize);

    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const { return m_size - m_pos; }
    const char* Data() const { return m_data; }

  private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Builds bytes in memory.
class ByteWriter
{
  public:
    void WriteInt32(std::int32_t value);
    void WriteString(const std::string& value);
    void WriteRaw(const std::string& bytes) { m_bytes.append(bytes); }
    // Overwrites four bytes already written.
    void PatchInt32(std::size_t offset, std::int32_t value);

    std::size_t Size() const { return m_bytes.size(); }
    const std::string& Bytes() const { return m_bytes; }

  private:
    std::string m_bytes;
};

struct DataEntry
{
    std::string name; // the stored bytes: the file's name, lower-cased when the client wrote it
    std::int32_t stamp = 0;
    std::int32_t reserved = 0;
};

struct ScriptEntry
{
    std::string name;
    std::int32_t stamp = 0;
    std::vector<std::string> worlds; // the stored bytes of each world name
};

// A list as it lies on the disk. A list the client wrote has format mark 4, reserved
// fields 0 and no stray bytes; one from elsewhere keeps what it has, so a rewrite
// that keeps a section keeps it byte for byte.
struct FileList
{
    std::int32_t formatMark = kFormatMark;
    std::vector<DataEntry> data;
    // Bytes inside the stated data section after its last entry.
    std::string dataSlack;
    std::vector<ScriptEntry> scripts;
    // Bytes after the last script entry: the script section runs to the end of the file.
    std::string scriptTail;
};

// No damage: reading went to the end of the section.
constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

// What the decoder read. Damage stops the reading of a section; the entries before
// it are whole and kept, the damaged one is not.
struct Decoded
{
    FileList list;
    // The stored data count, when its four bytes are there (it may be anything).
    bool hasDataCount = false;
    std::int32_t dataCount = 0;
    // Where reading of the data section stopped: the count (unreadable or negative)
    // or the entry that runs past the end of the file.
    std::size_t dataDamage = kWhole;
    // The data section can be kept as it is: its stated length holds its count and
    // every entry, and lies inside the file.
    bool dataSectionWhole = false;
    // The stored script count, when it is there and that many entries can fit.
    bool hasScriptCount = false;
    std::int32_t scriptCount = 0;
    // Where reading of the script section stopped: the data section length (no room
    // for a script count after it), the count, or the first damaged entry.
    std::size_t scriptDamage = kWhole;
};

// Data entries are read one after another from offset 12, as many as the count
// says and the bytes allow; script entries from 8 + the data section length.
Decoded Decode(const std::string& bytes);
// The whole list; the data section length and both counts follow from the entries.
std::string Encode(const FileList& list);
// The header and data section alone.
std::string EncodeHead(const FileList& list);

// The data section length at offset 4, when the section (at least its count) lies
// inside the list followed, if scriptCountToo, by a script count; false for damage.
bool ReadDataSectionLength(const std::string& list, std::int32_t& length,
                           bool scriptCountToo = true);

// ASCII lower-casing of bytes.
std::string LowerBytes(std::string bytes);

} // namespace filelist
