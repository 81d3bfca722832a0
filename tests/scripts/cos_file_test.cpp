#include "platform/text_bytes.h"
#include "scripts/cos_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <string>

namespace
{

using std::string;

class ReadCosFileTest : public testing::Test
{
  protected:
    wxString Path(const string& name, const string& bytes)
    {
        return wxString::FromUTF8(m_dir.Write(name, bytes).string());
    }

    zvtest::TempDir m_dir;
    wxLogNull m_quiet; // failed opens log through the file class
};

TEST_F(ReadCosFileTest, KeepsEveryByteUpToTheFirstNul)
{
    string bytes;
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    bytes += "\r\nscrp";
    wxString text = "stale";
    ASSERT_TRUE(zv::ReadCosFile(Path("all.cos", bytes + string("\0tail\r\n", 7)), text));
    EXPECT_EQ(zv::ToBytes(text), bytes);
}

TEST_F(ReadCosFileTest, NulBeyondTheFirstChunk)
{
    const string head(70000, 'a');
    wxString text;
    ASSERT_TRUE(zv::ReadCosFile(Path("big.cos", head + '\0' + string(1000, 'b')), text));
    EXPECT_EQ(text.length(), head.length());
    EXPECT_EQ(zv::ToBytes(text), head);
}

TEST_F(ReadCosFileTest, FileLongerThanOneChunkWithoutNul)
{
    string bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += static_cast<char>('a' + i % 26);
    wxString text;
    ASSERT_TRUE(zv::ReadCosFile(Path("long.cos", bytes), text));
    EXPECT_EQ(zv::ToBytes(text), bytes);
}

TEST_F(ReadCosFileTest, EmptyFileIsAnEmptyText)
{
    wxString text = "stale";
    ASSERT_TRUE(zv::ReadCosFile(Path("empty.cos", ""), text));
    EXPECT_TRUE(text.empty());
}

TEST_F(ReadCosFileTest, MissingFileOrFolderFails)
{
    wxString text = "stale";
    EXPECT_FALSE(
        zv::ReadCosFile(wxString::FromUTF8((m_dir.path() / "missing.cos").string()), text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(zv::ReadCosFile(wxString::FromUTF8(m_dir.str()), text));
}

} // namespace
