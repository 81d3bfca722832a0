#include "install/file_list.h"
#include "support/install_support.h"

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

void PrintTo(const BadString& c, std::ostream* os)
{
    *os << c.label;
}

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
                         ::testing::Values(BadString{"Empty", ""},
                                           BadString{"ShortLength", std::string("\x01\x00", 2)},
                                           BadString{"Negative", zvtest::Le32(-1) + "abc"},
                                           BadString{"Huge", zvtest::Le32(INT32_MAX) + "abc"},
                                           BadString{"OneTooLong", zvtest::Le32(4) + "abc"}),
                         [](const ::testing::TestParamInfo<BadString>& info)
                         { return std::string(info.param.label); });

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

namespace
{

using zvtest::Le32;
using zvtest::ListImage;

// Two data entries and two script entries; offsets: 8 data count, 12 first data
// entry, 35 second, 54 script count, 58 first script entry, 104 second.
std::string TwoAndTwo()
{
    return ListImage(
        {{"a.catalogue", 1000}, {"pic.c16", 1001}},
        {{"drones.cos", 3000, {"ship one", "ship two"}}, {"virus.cos", 3001, {"ship one"}}});
}

TEST(FileListCodec, EncodeGivesBackTheBytesItDecoded)
{
    const std::string foreignHead =
        Le32(7) + Le32(4 + 4 + 1 + 8 + 2) + Le32(1) + Le32(1) + "x" + Le32(5) + Le32(-3) + "zz";
    for (const std::string& bytes :
         {TwoAndTwo(), ListImage({}, {}),
          foreignHead + zvtest::ScriptSectionImage({{"A.COS", 1, {"W\xe9"}}}) + "end"})
    {
        filelist::Decoded d = filelist::Decode(bytes);
        EXPECT_TRUE(d.dataSectionWhole);
        EXPECT_EQ(d.dataDamage, filelist::kWhole);
        EXPECT_EQ(d.scriptDamage, filelist::kWhole);
        EXPECT_EQ(filelist::Encode(d.list), bytes);
    }
}

TEST(FileListCodec, KeepsNamesAsStoredAndEncodesCountsFromTheEntries)
{
    filelist::FileList list;
    list.data.push_back({"Pic.C16", 5, 0});
    list.scripts.push_back({"X.cos", 6, {"Ship \xe9", ""}});
    const std::string bytes = filelist::Encode(list);
    EXPECT_EQ(bytes, Le32(4) + Le32(4 + 4 + 7 + 8) + Le32(1) + Le32(7) + "Pic.C16" + Le32(5) +
                         Le32(0) + Le32(1) + Le32(5) + "X.cos" + Le32(6) + Le32(2) + Le32(6) +
                         "Ship \xe9" + Le32(0));
    EXPECT_EQ(filelist::EncodeHead(list), bytes.substr(0, 8 + 4 + 4 + 7 + 8));
    filelist::Decoded d = filelist::Decode(bytes);
    ASSERT_EQ(d.list.scripts.size(), 1u);
    EXPECT_EQ(d.list.scripts[0].worlds, (std::vector<std::string>{"Ship \xe9", ""}));
    EXPECT_EQ(d.list.data[0].name, "Pic.C16");
}

struct DamageCase
{
    const char* label;
    std::string bytes;
    std::size_t dataDamage;
    bool dataSectionWhole;
    std::size_t dataEntries;
    std::size_t scriptDamage;
    std::size_t scriptEntries;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.label;
}

class FileListDamage : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(FileListDamage, StopsReadingWhereItIsAndKeepsWhatCameBefore)
{
    const DamageCase& c = GetParam();
    filelist::Decoded d = filelist::Decode(c.bytes);
    EXPECT_EQ(d.dataDamage, c.dataDamage);
    EXPECT_EQ(d.dataSectionWhole, c.dataSectionWhole);
    EXPECT_EQ(d.list.data.size(), c.dataEntries);
    EXPECT_EQ(d.scriptDamage, c.scriptDamage);
    EXPECT_EQ(d.list.scripts.size(), c.scriptEntries);
    EXPECT_EQ(d.hasScriptCount, c.scriptDamage == filelist::kWhole || c.scriptDamage >= 58);
}

std::string Forge(std::size_t offset, std::int32_t value)
{
    std::string bytes = TwoAndTwo();
    bytes.replace(offset, 4, Le32(value));
    return bytes;
}

const std::size_t kWhole = filelist::kWhole;

INSTANTIATE_TEST_SUITE_P(
    Cases, FileListDamage,
    ::testing::Values(
        DamageCase{"Empty", "", 8, false, 0, 4, 0},
        DamageCase{"CutInSecondDataEntry", TwoAndTwo().substr(0, 40), 35, false, 1, 4, 0},
        // The data section is read on without its length; the script section cannot be found.
        DamageCase{"DataLengthZero", Forge(4, 0), kWhole, false, 2, 4, 0},
        DamageCase{"DataCountNegative", Forge(8, -1), 8, false, 0, kWhole, 2},
        DamageCase{"ScriptCountHuge", Forge(54, INT32_MAX), kWhole, true, 2, 54, 0},
        DamageCase{"CutInSecondScriptEntry", TwoAndTwo().substr(0, 110), kWhole, true, 2, 104, 1},
        // A world name that runs past the end loses its whole entry.
        DamageCase{"WorldNameLengthHuge", Forge(80, 0x7ffffff0), kWhole, true, 2, 58, 0}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.label); });

} // namespace
