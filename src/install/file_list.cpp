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
    if (!ReadInt32(count) || count < 0 ||
        static_cast<std::size_t>(count) > Remaining() / minItemSize)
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
    return length >= 4 && list.size() >= kHeaderSize + after &&
           static_cast<std::size_t>(length) <= list.size() - kHeaderSize - after;
}

namespace
{

// Entries one after another from offset 12, not bounded by the stated section
// length: the count alone says how many there are.
void DecodeDataSection(const std::string& bytes, Decoded& out)
{
    ByteReader reader(bytes);
    if (!reader.Seek(kDataCountOffset) || !reader.ReadInt32(out.dataCount))
    {
        out.dataDamage = kDataCountOffset;
        return;
    }
    out.hasDataCount = true;
    if (out.dataCount < 0)
    {
        out.dataDamage = kDataCountOffset;
        return;
    }
    for (std::int32_t i = 0; i < out.dataCount; ++i)
    {
        std::size_t at = reader.Position();
        DataEntry entry;
        if (!reader.ReadString(entry.name) || !reader.ReadInt32(entry.stamp) ||
            !reader.ReadInt32(entry.reserved))
        {
            out.dataDamage = at;
            return;
        }
        out.list.data.push_back(std::move(entry));
    }
    std::int32_t length;
    std::size_t end = reader.Position();
    if (ReadDataSectionLength(bytes, length, false) &&
        end <= kHeaderSize + static_cast<std::size_t>(length))
    {
        out.dataSectionWhole = true;
        out.list.dataSlack =
            bytes.substr(end, kHeaderSize + static_cast<std::size_t>(length) - end);
    }
}

void DecodeScriptSection(const std::string& bytes, Decoded& out)
{
    std::int32_t length;
    if (!ReadDataSectionLength(bytes, length))
    {
        out.scriptDamage = kDataLengthOffset;
        return;
    }
    ByteReader reader(bytes);
    reader.Seek(kHeaderSize + static_cast<std::size_t>(length));
    if (!reader.ReadCount(out.scriptCount, kMinScriptEntry))
    {
        out.scriptDamage = reader.Position();
        return;
    }
    out.hasScriptCount = true;
    for (std::int32_t i = 0; i < out.scriptCount; ++i)
    {
        std::size_t at = reader.Position();
        ScriptEntry entry;
        std::int32_t worlds;
        if (!reader.ReadString(entry.name) || !reader.ReadInt32(entry.stamp) ||
            !reader.ReadCount(worlds, kMinWorldName))
        {
            out.scriptDamage = at;
            return;
        }
        for (std::int32_t w = 0; w < worlds; ++w)
        {
            std::string world;
            if (!reader.ReadString(world))
            {
                out.scriptDamage = at;
                return;
            }
            entry.worlds.push_back(std::move(world));
        }
        out.list.scripts.push_back(std::move(entry));
    }
    out.list.scriptTail = bytes.substr(reader.Position());
}

void EncodeHeadTo(const FileList& list, ByteWriter& out)
{
    out.WriteInt32(list.formatMark);
    out.WriteInt32(0);
    out.WriteInt32(static_cast<std::int32_t>(list.data.size()));
    for (const DataEntry& entry : list.data)
    {
        out.WriteString(entry.name);
        out.WriteInt32(entry.stamp);
        out.WriteInt32(entry.reserved);
    }
    out.WriteRaw(list.dataSlack);
    out.PatchInt32(kDataLengthOffset, static_cast<std::int32_t>(out.Size() - kHeaderSize));
}

} // namespace

Decoded Decode(const std::string& bytes)
{
    Decoded out;
    ByteReader(bytes).ReadInt32(out.list.formatMark);
    DecodeDataSection(bytes, out);
    DecodeScriptSection(bytes, out);
    return out;
}

std::string EncodeHead(const FileList& list)
{
    ByteWriter out;
    EncodeHeadTo(list, out);
    return out.Bytes();
}

std::string Encode(const FileList& list)
{
    ByteWriter out;
    EncodeHeadTo(list, out);
    out.WriteInt32(static_cast<std::int32_t>(list.scripts.size()));
    for (const ScriptEntry& entry : list.scripts)
    {
        out.WriteString(entry.name);
        out.WriteInt32(entry.stamp);
        out.WriteInt32(static_cast<std::int32_t>(entry.worlds.size()));
        for (const std::string& world : entry.worlds)
            out.WriteString(world);
    }
    out.WriteRaw(list.scriptTail);
    return out.Bytes();
}

std::string LowerBytes(std::string bytes)
{
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return bytes;
}

} // namespace filelist
