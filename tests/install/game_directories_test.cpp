#include "install/game_directories.h"
#include "support/install_support.h"

#include <cctype>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/filefn.h>

namespace
{

const char* const kDefaults[GameFolderCount] = {"Backgrounds", "Body Data", "Catalogue",
                                                "Genetics",    "Images",    "Overlay Data",
                                                "My Agents",   "Sounds"};

// Folders are joined with the platform's separator ("\\" on Windows).
wxString Sep()
{
    return wxString(wxFILE_SEP_PATH);
}

class GameDirectoriesTest : public ::testing::Test
{
  protected:
    void SetUp() override { g_gameDir = "/games/ds"; }
    void TearDown() override { g_gameDir.clear(); }
};

struct CfgCase
{
    const char* label;
    std::string cfg;
    GameFolder slot;
    const char* expected; // "=" + text means g_gameDir, the separator, text
};

void PrintTo(const CfgCase& c, std::ostream* os)
{
    *os << c.label;
}

class MachineCfg : public GameDirectoriesTest, public ::testing::WithParamInterface<CfgCase>
{
};

TEST_P(MachineCfg, GivesTheSlot)
{
    const CfgCase& c = GetParam();
    GameDirectories dirs = GameDirectories::Parse(c.cfg);
    wxString expected = c.expected[0] == '=' ? "/games/ds" + Sep() + wxString(c.expected + 1)
                                             : wxString(c.expected);
    EXPECT_EQ(dirs.Folder(c.slot), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineCfg,
    ::testing::Values(
        CfgCase{"QuotedAbsoluteKeepsTrailingBackslash",
                "\"Images Directory\" \"C:\\Games\\DS\\Images\\\"\n", Images,
                "C:\\Games\\DS\\Images\\"},
        CfgCase{"RelativeValue", "\"Images Directory\" Pictures\n", Images, "=Pictures"},
        CfgCase{"SlashIsAbsolute", "\"Sounds Directory\" \"/srv/sounds\"", Sounds, "/srv/sounds"},
        CfgCase{"BackslashIsAbsolute", "\"Sounds Directory\" \\\\server\\snd\n", Sounds,
                "\\\\server\\snd"},
        CfgCase{"CrLfSameAsLf",
                "\"Genetics Directory\" \"Genetics2\"\r\n\"Images Directory\" Pics\r\n", Genetics,
                "=Genetics2"},
        CfgCase{"LaterLineWins", "\"Catalogue Directory\" One\n\"Catalogue Directory\" Two\n",
                Catalogue, "=Two"},
        CfgCase{"SecondBlankStaysAndMakesItRelative", "\"Images Directory\"  C:\\Pics\n", Images,
                "= C:\\Pics"},
        CfgCase{"TabInsteadOfBlankLeavesSlotEmpty", "\"Images Directory\"\tC:\\Pics\n", Images,
                "="},
        CfgCase{"OtherCaseDoesNotMatch", "\"images directory\" C:\\Pics\n", Images, "="},
        CfgCase{"LeadingBlankDoesNotMatch", " \"Images Directory\" C:\\Pics\n", Images, "="},
        CfgCase{"MissingKeyIsGameFolder", "\"Images Directory\" C:\\Pics\n", Sounds, "="},
        CfgCase{"ResourceFilesKey", "\"Resource Files Directory\" \"D:\\Agents\"\n", ResourceFiles,
                "D:\\Agents"},
        CfgCase{"QuotesInsideRemoved", "\"Body Data Directory\" a\"b\"c\n", BodyData, "=abc"},
        CfgCase{"LastLineWithoutBreak", "x\n\"Overlay Data Directory\" Over", OverlayData,
                "=Over"}),
    [](const ::testing::TestParamInfo<CfgCase>& info) { return std::string(info.param.label); });

struct NameCase
{
    const char* name;
    int slot; // -1: no folder
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

// The file name as a test name: letters and digits kept, everything else "_".
std::string NameLabel(const ::testing::TestParamInfo<NameCase>& info)
{
    std::string label = info.param.name;
    for (char& ch : label)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return label;
}

class FolderForName : public GameDirectoriesTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(FolderForName, PicksTheKind)
{
    const NameCase& c = GetParam();
    // Every slot distinct, so the folder tells which kind was picked.
    std::string cfg;
    for (int i = 0; i < GameFolderCount; ++i)
        cfg +=
            std::string("\"") +
            std::vector<std::string>{"Backgrounds", "Body Data",    "Catalogue",      "Genetics",
                                     "Images",      "Overlay Data", "Resource Files", "Sounds"}[i] +
            " Directory\" /slot" + std::to_string(i) + "\n";
    GameDirectories dirs = GameDirectories::Parse(cfg);
    wxString expected = c.slot < 0 ? wxString() : wxString::Format("/slot%d", c.slot);
    EXPECT_EQ(dirs.FolderFor(c.name), expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, FolderForName,
    ::testing::Values(NameCase{"wall.blk", Backgrounds}, NameCase{"norn.att", BodyData},
                      NameCase{"a.catalogue", Catalogue}, NameCase{"x.gen", Genetics},
                      NameCase{"x.gno", Genetics}, NameCase{"pic.S16", Images},
                      NameCase{"pic.c16", Images}, NameCase{"over_abcd.c16", OverlayData},
                      NameCase{"over_abcd.S16", OverlayData}, NameCase{"Over_abcd.c16", Images},
                      NameCase{"over_abc.c16", Images}, NameCase{"over_abcde.c16", Images},
                      NameCase{"toy.agents", ResourceFiles}, NameCase{"toy.AGENT", ResourceFiles},
                      NameCase{"song.WAV", Sounds}, NameCase{"wav", Sounds},
                      NameCase{"read.me", -1}, NameCase{"archive.wav.bak", -1},
                      NameCase{"noext", -1}, NameCase{"trailing.", -1}),
    NameLabel);

TEST_F(GameDirectoriesTest, MissingMachineCfgGivesDefaults)
{
    zvtest::TempDir dir;
    g_gameDir = wxString(dir.str());
    GameDirectories dirs = GameDirectories::Read();
    for (int i = 0; i < GameFolderCount; ++i)
    {
        EXPECT_EQ(dirs.Folder(GameFolder(i)), g_gameDir + Sep() + kDefaults[i]);
        EXPECT_STREQ(GameDirectories::DefaultName(GameFolder(i)), kDefaults[i]);
    }
}

TEST_F(GameDirectoriesTest, ReadsMachineCfgFromTheGameFolder)
{
    zvtest::TempDir dir;
    g_gameDir = wxString(dir.str());
    dir.Write("machine.cfg", "\"Main Directory\" x\r\n\"Images Directory\" \"Pics\\\"\r\n");
    GameDirectories dirs = GameDirectories::Read();
    EXPECT_EQ(dirs.Folder(Images), g_gameDir + Sep() + "Pics\\");
    EXPECT_EQ(dirs.Folder(Sounds), g_gameDir + Sep());
}

TEST_F(GameDirectoriesTest, UnreadableMachineCfgGivesDefaults)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no permission bits that stop reading";
#else
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
#endif
    zvtest::TempDir dir;
    g_gameDir = wxString(dir.str());
    auto cfg = dir.Write("machine.cfg", "\"Images Directory\" Pics\n");
    std::filesystem::permissions(cfg, std::filesystem::perms::none);
    wxLogNull quiet;
    GameDirectories dirs = GameDirectories::Read();
    EXPECT_EQ(dirs.Folder(Images), g_gameDir + Sep() + "Images");
}

} // namespace
