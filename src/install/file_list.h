// The bytes of the file list: 32-bit little-endian integers and
// length-prefixed strings. Reading never trusts a length or a count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace filelist
{

constexpr std::int32_t kFormatMark = 4;
constexpr std::size_t kDataLengthOffset = 4;
constexpr std::size_t kDataCountOffset = 8;
// Smallest entries: name length + stamp + reserved, and name length + stamp + world count.
constexpr std::size_t kMinDataEntry = 12;
constexpr std::size_t kMinScriptEntry = 12;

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
    void WriteRaw(const char* data, std::size_t size) { m_bytes.append(data, size); }
    // Overwrites four bytes already written.
    void PatchInt32(std::size_t offset, std::int32_t value);

    std::size_t Size() const { return m_bytes.size(); }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The data section length at offset 4, when the section (at least its count) lies
// inside the list followed, if scriptCountToo, by a script count; false for damage.
bool ReadDataSectionLength(const std::string& list, std::int32_t& length, bool scriptCountToo = true);

// True when the data count and all its entries lie within the data section.
bool DataSectionIntact(const std::string& list, std::int32_t length);

// ASCII lower-casing of bytes.
std::string LowerBytes(std::string bytes);

} // namespace filelist
