#include "install/file_list.h"

#include "platform/little_endian.h"

#include <cstring>

namespace filelist
{

bool ByteReader::ReadInt32(std::int32_t& value)
{
    if (Remaining() < 4)
        return false;
    const std::uint32_t u = zv::ReadLE32(reinterpret_cast<const unsigned char*>(m_data + m_pos));
    std::memcpy(&value, &u, 4);
    m_pos += 4;
    return true;
}

bool ByteReader::ReadString(std::string& value)
{
    std::size_t start = m_pos;
    std::int32_t length;
    if (!ReadInt32(length) || length < 0 || static_cast<std::size_t>(length) > Remaining())
    {
        m_pos = start;
        return false;
    }
    value.assign(m_data + m_pos, static_cast<std::size_t>(length));
    m_pos += static_cast<std::size_t>(length);
    return true;
}

bool ByteReader::SkipString()
{
    std::size_t start = m_pos;
    std::int32_t length;
    if (!ReadInt32(length) || length < 0 || static_cast<std::size_t>(length) > Remaining())
    {
        m_pos = start;
        return false;
    }
    m_pos += static_cast<std::size_t>(length);
    return true;
}

bool ByteReader::Seek(std::size_t position)
{
    if (position > m_size)
        return false;
    m_pos = position;
    return true;
}

bool ByteReader::ReadCount(std::int32_t& count, std::size_t minItemSize)
{
    std::size_t start = m_pos;
    if (!ReadInt32(count) || count < 0 || static_cast<std::size_t>(count) > Remaining() / minItemSize)
    {
        m_pos = start;
        return false;
    }
    return true;
}

void ByteWriter::WriteInt32(std::int32_t value)
{
    std::uint32_t u;
    std::memcpy(&u, &value, 4);
    unsigned char b[4];
    zv::WriteLE32(b, u);
    m_bytes.append(reinterpret_cast<const char*>(b), 4);
}

void ByteWriter::WriteString(const std::string& value)
{
    WriteInt32(static_cast<std::int32_t>(value.size()));
    m_bytes.append(value);
}

void ByteWriter::PatchInt32(std::size_t offset, std::int32_t value)
{
    ByteWriter four;
    four.WriteInt32(value);
    m_bytes.replace(offset, 4, four.Bytes());
}

bool ReadDataSectionLength(const std::string& list, std::int32_t& length, bool scriptCountToo)
{
    ByteReader reader(list);
    if (!reader.Seek(kDataLengthOffset) || !reader.ReadInt32(length))
        return false;
    // At least the data count; the script count must still fit after the section.
    std::size_t after = scriptCountToo ? 4 : 0;
    return length >= 4 && list.size() >= 8 + after && static_cast<std::size_t>(length) <= list.size() - 8 - after;
}

bool DataSectionIntact(const std::string& list, std::int32_t length)
{
    if (length < 4 || static_cast<std::size_t>(length) > list.size() - 8)
        return false;
    ByteReader reader(list.data(), 8 + static_cast<std::size_t>(length));
    std::int32_t count, stamp, reserved;
    if (!reader.Seek(kDataCountOffset) || !reader.ReadInt32(count) || count < 0)
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (!reader.SkipString() || !reader.ReadInt32(stamp) || !reader.ReadInt32(reserved))
            return false;
    return true;
}

std::string LowerBytes(std::string bytes)
{
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return bytes;
}

} // namespace filelist
