#include "install/file_list.h"
#include "install_support.h"

#include <gtest/gtest.h>
#include <wx/file.h>

namespace
{

using filelist::ByteReader;
using filelist::ByteWriter;

TEST(ByteWriter, WritesLittleEndianAndLengthPrefixedStrings)
{
    ByteWriter w;
    w.WriteInt32(4);
    w.WriteInt32(-2);
    w.WriteInt32(0x12345678);
    w.WriteString("ab\xe9");
    w.PatchInt32(0, 0x01020304);
    EXPECT_EQ(w.Bytes(), std::string("\x04\x03\x02\x01"
                                     "\xfe\xff\xff\xff"
                                     "\x78\x56\x34\x12"
                                     "\x03\x00\x00\x00"
                                     "ab\xe9",
                                     19));
}

TEST(ByteReader, ReadsWhatTheWriterWroteInMemoryAndOnDisk)
{
    ByteWriter w;
    w.WriteInt32(INT32_MIN);
    w.WriteString(std::string("a\0b", 3));
    w.WriteInt32(7);

    zvtest::TempDir dir;
    wxString path = dir.str() + "/bytes.bin";
    {
        wxFile out(path, wxFile::write);
        ASSERT_EQ(out.Write(w.Bytes().data(), w.Size()), w.Size());
    }
    std::string onDisk = zvtest::TempDir::Read(path.ToStdString());

    for (const std::string& bytes : {w.Bytes(), onDisk})
    {
        ByteReader r(bytes);
        std::int32_t v;
        std::string s;
        ASSERT_TRUE(r.ReadInt32(v));
        EXPECT_EQ(v, INT32_MIN);
        ASSERT_TRUE(r.ReadString(s));
        EXPECT_EQ(s, std::string("a\0b", 3));
        ASSERT_TRUE(r.ReadInt32(v));
        EXPECT_EQ(v, 7);
        EXPECT_FALSE(r.ReadInt32(v));
    }
}

struct BadString
{
    const char* label;
    std::string bytes;
};

class ByteReaderRefuses : public ::testing::TestWithParam<BadString>
{
};

TEST_P(ByteReaderRefuses, AndStaysWhereItWas)
{
    ByteReader r(GetParam().bytes);
    std::string s = "kept";
    EXPECT_FALSE(r.ReadString(s));
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_FALSE(r.SkipString());
    EXPECT_EQ(r.Position(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ByteReaderRefuses,
                         ::testing::Values(BadString{"Empty", ""}, BadString{"ShortLength", std::string("\x01\x00", 2)},
                                           BadString{"Negative", zvtest::Le32(-1) + "abc"},
                                           BadString{"Huge", zvtest::Le32(INT32_MAX) + "abc"},
                                           BadString{"OneTooLong", zvtest::Le32(4) + "abc"}),
                         [](const ::testing::TestParamInfo<BadString>& info) { return std::string(info.param.label); });

TEST(ByteReader, CountMustFitInWhatIsLeft)
{
    std::string bytes = zvtest::Le32(2) + std::string(24, 'x');
    std::int32_t count;
    EXPECT_TRUE(ByteReader(bytes).ReadCount(count, 12));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(ByteReader(bytes).ReadCount(count, 13));
    std::string negative = zvtest::Le32(-1);
    EXPECT_FALSE(ByteReader(negative).ReadCount(count, 4));
}

TEST(DataSectionLength, MustLeaveRoomForBothCounts)
{
    std::string list = zvtest::ListImage({}, {});
    std::int32_t length;
    ASSERT_TRUE(filelist::ReadDataSectionLength(list, length));
    EXPECT_EQ(length, 4);
    for (std::int32_t bad : {-4, 0, 3, 5, INT32_MAX})
    {
        std::string damaged = list;
        damaged.replace(4, 4, zvtest::Le32(bad));
        EXPECT_FALSE(filelist::ReadDataSectionLength(damaged, length)) << bad;
    }
    EXPECT_FALSE(filelist::ReadDataSectionLength(list.substr(0, 11), length));
}

} // namespace
