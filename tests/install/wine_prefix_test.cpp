// Reading a Wine prefix from Linux: the game's key in system.reg as Wine
// writes it, and Windows paths through the prefix's drive links.
#include "fake_prefix.h"
#include "install/file_installer.h"
#include "install/game_directories.h"
#include "platform/wine_prefix.h"
#include "support/install_support.h"

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;

// The key as a caller names it: single backslashes, no root and no Wow6432Node. The reader looks
// for the 32-bit variant by itself.
const char kKey[] = "Software\\Creature Labs\\Docking Station\\InstallBlast";

struct SystemRegCase
{
    const char* label;
    // A std::string, not a C string, because the Garbage row starts with a NUL byte.
    std::string text;
    bool found;
    const char* value; // UTF-8
};

void PrintTo(const SystemRegCase& c, std::ostream* os)
{
    *os << c.label;
}

class SystemReg : public ::testing::TestWithParam<SystemRegCase>
{
};

TEST_P(SystemReg, GivesTheGamesFolder)
{
    const SystemRegCase& c = GetParam();
    wxString value = "untouched";
    EXPECT_EQ(zv::ReadSystemRegString(c.text, kKey, "Directory", value), c.found);
    // The output is compared only on success, so these rows set no rule for what it holds after a
    // failed read.
    if (c.found)
    {
        EXPECT_EQ(value, wxString::FromUTF8(c.value));
    }
}

// The lines in front of the first key, which the reader has to pass over without taking them for a
// key or a value.
const std::string kHead = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
// The file doubles each backslash in a key name and the C++ literal doubles it again, so four here
// are two in the file and one in kKey. The number behind the bracket is not part of the name: the
// rows use both 17 and 1.
const std::string kKeyLine = "[Software\\\\Creature Labs\\\\Docking Station\\\\InstallBlast] 17\n";
// Where a 32-bit program's key lies in a 64-bit prefix. If both keys hold a value, this one is
// preferred.
const std::string kKey32Line =
    "[Software\\\\Wow6432Node\\\\Creature Labs\\\\Docking Station\\\\InstallBlast] 17\n";

// In NonAsciiEscapes "\xfcr" ends at the r, which is no hex digit, and gives one letter, while
// "\xd83d\xde80" is a surrogate pair that must be joined into U+1F680. "\101" is octal for 65, the
// letter A. The 32-bit key stands between two plain ones, so a reader taking simply the first or
// the last match would fail. Garbage needs its length of 11 because the text begins with a NUL. A
// broken header still ends the key before it, so the value below it is not the game's.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemReg,
    ::testing::Values(
        SystemRegCase{"EscapedBackslashes",
                      kHead + kKeyLine +
                          "#time=1d\n\"Directory\"=\"C:\\\\Program Files\\\\DS\\\\\"\n",
                      true, "C:\\Program Files\\DS\\"},
        // Wine writes letters above 127 as \x with hex digits, four when a hex
        // digit follows, and letters beyond the first plane as two of them.
        SystemRegCase{
            "NonAsciiEscapes",
            kHead + kKeyLine +
                "\"Directory\"=\"C:\\\\Spiele f\\xfcr \\x00e9t\\x00e9\\\\\\xd83d\\xde80\"\n",
            true, "C:\\Spiele f\xc3\xbcr \xc3\xa9t\xc3\xa9\\\xf0\x9f\x9a\x80"},
        SystemRegCase{"QuoteInsideAndOtherEscapes",
                      kHead + kKeyLine + "\"Directory\"=\"C:\\\\a \\\"b\\\" \\101\"\n", true,
                      "C:\\a \"b\" A"},
        SystemRegCase{"The32BitViewWinsAsForTheGame",
                      kHead + kKeyLine + "\"Directory\"=\"C:\\\\plain\"\n\n" + kKey32Line +
                          "\"Directory\"=\"C:\\\\thirty-two\"\n" + kKeyLine +
                          "\"Directory\"=\"C:\\\\plain again\"\n",
                      true, "C:\\thirty-two"},
        SystemRegCase{"KeyAndNameWithOtherCase",
                      kHead + "[software\\\\CREATURE LABS\\\\docking station\\\\installblast] 1\n"
                              "\"DIRECTORY\"=\"C:\\\\DS\"\n",
                      true, "C:\\DS"},
        SystemRegCase{"ExpandableString", kHead + kKeyLine + "\"Directory\"=str(2):\"C:\\\\DS\"\n",
                      true, "C:\\DS"},
        SystemRegCase{"WindowsLineEnds",
                      kHead + kKeyLine + "\"Other\"=\"x\"\r\n\"Directory\"=\"C:\\\\DS\"\r\n", true,
                      "C:\\DS"},
        SystemRegCase{"ValueOfAnotherKeyIgnored",
                      kHead + kKeyLine +
                          "\n[Software\\\\Creature Labs\\\\Docking Station] 1\n"
                          "\"Directory\"=\"C:\\\\wrong\"\n",
                      false, ""},
        SystemRegCase{
            "SubKeyIsNotTheKey",
            kHead + "[Software\\\\Creature Labs\\\\Docking Station\\\\InstallBlast\\\\Sub] 1\n"
                    "\"Directory\"=\"C:\\\\wrong\"\n",
            false, ""},
        SystemRegCase{"NoStringValue", kHead + kKeyLine + "\"Directory\"=dword:00000001\n", false,
                      ""},
        SystemRegCase{"NoKey", kHead + "[Software\\\\Wine] 1\n\"Version\"=\"win10\"\n", false, ""},
        SystemRegCase{"UnterminatedValue", kHead + kKeyLine + "\"Directory\"=\"C:\\\\DS\n", false,
                      ""},
        SystemRegCase{"UnterminatedKeyEndsTheKey",
                      kHead + kKeyLine + "[Software\\\\Creature Labs\n\"Directory\"=\"C:\\\\x\"\n",
                      false, ""},
        SystemRegCase{"BackslashAtTheEnd", kHead + kKeyLine + "\"Directory\"=\"C:\\", false, ""},
        SystemRegCase{"Empty", "", false, ""},
        SystemRegCase{"Garbage", std::string("\0\xff[\"\\x\n\"=\"\\", 11) + kKeyLine, false, ""}),
    [](const ::testing::TestParamInfo<SystemRegCase>& info)
    { return std::string(info.param.label); });

// The prefix: C: as Wine links it (../drive_c), D: to a folder elsewhere, E:
// to a folder that is gone.
class DriveMap : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_prefix = zvtest::MakePrefix(m_dir, "prefix", "");
        // The mixed case matters: later cases ask for these folders in other spellings and expect
        // the names as they are on disk.
        fs::create_directories(m_prefix / "drive_c" / "Program Files" / "Docking Station");
        fs::create_directories(m_dir.path() / "elsewhere" / "Games");
        // The link is named with a lower-case letter, while the Windows paths in the cases also
        // write "D:", so the letter has to be lowered before the lookup.
        fs::create_directory_symlink(m_dir.path() / "elsewhere", m_prefix / "dosdevices" / "d:");
        // The target is not there. Creating a symbolic link does not need it, so this leaves a
        // dangling link.
        fs::create_directory_symlink(m_dir.path() / "gone", m_prefix / "dosdevices" / "e:");
    }
    zvtest::TempDir m_dir;
    fs::path m_prefix;
};

TEST_F(DriveMap, TurnsWindowsPathsIntoLinuxPaths)
{
    const std::string c = (m_prefix / "drive_c").string();
    const std::string d = (m_dir.path() / "elsewhere").string();
    // Folders that exist are matched without regard to case and take the spelling on disk; a part
    // that does not exist, such as Images in the third case, stays as written. Doubled, trailing
    // and forward slashes are evened out, and ".." stops at the drive's root, so "C:\..\..\Program
    // Files" stays inside drive_c. Paths without a drive letter, network shares and drives whose
    // link is absent or dangling are not mapped.
    const struct
    {
        const char* windows;
        bool mapped;
        std::string linux;
    } cases[] = {
        {"C:\\Program Files\\Docking Station", true, c + "/Program Files/Docking Station"},
        {"c:\\Program Files\\Docking Station\\", true, c + "/Program Files/Docking Station"},
        {"C:\\PROGRAM FILES\\docking station\\Images", true,
         c + "/Program Files/Docking Station/Images"},
        {"C:/Program Files//Docking Station", true, c + "/Program Files/Docking Station"},
        {"C:\\..\\..\\Program Files", true, c + "/Program Files"},
        {"C:", true, c},
        {"D:\\Games\\Docking Station", true, d + "/Games/Docking Station"},
        {"E:\\Games", false, ""},
        {"Q:\\Games", false, ""},
        {"\\Program Files\\Docking Station", false, ""},
        {"\\\\server\\share\\DS", false, ""},
        {"Program Files", false, ""},
        {"", false, ""},
    };
    for (const auto& each : cases)
    {
        wxString linux = "untouched";
        EXPECT_EQ(zv::MapWindowsPath(m_prefix.string(), each.windows, linux), each.mapped)
            << each.windows;
        // The Linux path has a meaning only when the mapping succeeded, so it is not compared
        // otherwise.
        if (each.mapped)
        {
            EXPECT_EQ(linux, each.linux) << each.windows;
        }
    }
}

TEST_F(DriveMap, PrefixIsFoundAboveTheGameOnItsOwnDrive)
{
    const fs::path game = m_prefix / "drive_c" / "Program Files" / "Docking Station";
    EXPECT_EQ(zv::WinePrefixHolding(game.string()), m_prefix.string());
    // The folder need not exist; the search goes up through its parents until it reaches the
    // prefix.
    EXPECT_EQ(zv::WinePrefixHolding((game / "not yet made").string()), m_prefix.string());
    EXPECT_EQ(zv::WinePrefixHolding(m_prefix.string()), m_prefix.string());
    // Through the drive link, as a player might have written it.
    EXPECT_EQ(zv::WinePrefixHolding((m_prefix / "dosdevices" / "c:" / "Program Files").string()),
              m_prefix.string());
    // This folder can be reached as D:\Games, but it does not lie inside the prefix. Drive links
    // are not followed backwards, so the answer is empty.
    EXPECT_EQ(zv::WinePrefixHolding((m_dir.path() / "elsewhere" / "Games").string()), "");
    EXPECT_EQ(zv::WinePrefixHolding(""), "");
    // The Linux client reads the game's paths through the prefix.
    EXPECT_EQ(zv::GameWinePrefix(game.string()), m_prefix.string());
}

// A game under Wine writes its folders into machine.cfg as Windows paths; on
// Linux they must lead into the prefix, never beside the client.
class GameUnderWine : public DriveMap
{
  protected:
    void SetUp() override
    {
        // Has to come first, because it makes the prefix and sets m_prefix, from which m_game is
        // built.
        DriveMap::SetUp();
        m_game = m_prefix / "drive_c" / "Program Files" / "Docking Station";
        fs::create_directories(m_game / "Images");
        fs::create_directories(m_dir.path() / "elsewhere" / "Sounds");
        // Each line stands for one kind of path: quoted on C:, unquoted on D:, a drive that does
        // not exist, rooted without a drive, relative, and already a Linux path. The lines end in
        // "\r\n", so a reader that kept the "\r" would get wrong folder names for the unquoted
        // ones.
        m_dir.Write("prefix/drive_c/Program Files/Docking Station/machine.cfg",
                    "\"Images Directory\" \"C:\\Program Files\\Docking Station\\Images\\\"\r\n"
                    "\"Sounds Directory\" D:\\Sounds\r\n"
                    "\"Catalogue Directory\" \"Q:\\Catalogue\\\"\r\n"
                    "\"Backgrounds Directory\" \\Backgrounds\r\n"
                    "\"Genetics Directory\" Genetics\r\n"
                    "\"Body Data Directory\" /linux/own\r\n");
        // GameDirectories::Read takes no argument and goes by this global, so it must be set
        // before the test body calls it.
        g_gameDir = wxString(m_game.string());
    }
    // Clears both globals, though only one test sets g_programDir, so that no later test is led
    // into a folder of this one.
    void TearDown() override
    {
        g_gameDir.clear();
        g_programDir.clear();
    }
    fs::path m_game;
};

TEST_F(GameUnderWine, MachineCfgFoldersLeadIntoThePrefix)
{
    const GameDirectories dirs = GameDirectories::Read();
    // D:\Sounds leads through the d: link to elsewhere/Sounds, and the relative Genetics is joined
    // to the game's folder. A folder that cannot be reached keeps its text from machine.cfg, so
    // that messages can name it as the player knows it.
    const struct
    {
        GameFolder slot;
        bool reachable;
        std::string folder;
    } slots[] = {
        {Images, true, (m_game / "Images").string()},
        {Sounds, true, (m_dir.path() / "elsewhere" / "Sounds").string()},
        {Catalogue, false, "Q:\\Catalogue\\"},
        {Backgrounds, false, "\\Backgrounds"},
        {Genetics, true, (m_game / "Genetics").string()},
        {BodyData, true, "/linux/own"},
    };
    for (const auto& slot : slots)
    {
        EXPECT_EQ(dirs.Reachable(slot.slot), slot.reachable) << slot.folder;
        EXPECT_EQ(dirs.Folder(slot.slot), slot.folder);
    }

    // A game that is not under Wine keeps machine.cfg's paths as they stand.
    fs::create_directories(m_dir.path() / "plain");
    // The same machine.cfg outside a prefix, so the location is the only thing that differs from
    // the reads above.
    fs::copy_file(m_game / "machine.cfg", m_dir.path() / "plain" / "machine.cfg");
    g_gameDir = wxString((m_dir.path() / "plain").string());
    const GameDirectories plain = GameDirectories::Read();
    // Even the trailing backslash stays, whereas the mapped folder above has lost it.
    EXPECT_EQ(plain.Folder(Images), "C:\\Program Files\\Docking Station\\Images\\");
    // Q: was unreachable under Wine. Without a prefix no mapping takes place that could fail, so
    // the folder counts as reachable.
    EXPECT_TRUE(plain.Reachable(Catalogue));
}

TEST_F(GameUnderWine, FileForAFolderNoDriveHoldsFailsByName)
{
    // The files to install are looked up in "files" below the client's folder, which is why
    // g_programDir is pointed at "client".
    m_dir.Write("client/files/pic.C16", "pic");
    m_dir.Write("client/files/shop.catalogue", "shop");
    g_programDir = wxString((m_dir.path() / "client").string());
    zvtest::ScriptedPrompts prompts;
    zvtest::CapturedLog log;
    FileInstaller installer(prompts);

    EXPECT_TRUE(installer.InstallFile("pic.C16"));
    // The source is pic.C16 but the installed file is pic.c16: the extension is lowered on the
    // way, which makes a difference on a file system that minds case.
    EXPECT_EQ(zvtest::TempDir::Read(m_game / "Images" / "pic.c16"), "pic");
    // On Linux a backslash is an ordinary character, so using "Q:\Catalogue\" unmapped would make
    // a relative name in the working directory. The installer has to refuse before it writes.
    EXPECT_FALSE(installer.InstallFile("shop.catalogue"));
    // One line per file, the successful one first, so index 1 below is the failed catalogue.
    ASSERT_EQ(log.lines.size(), 2u);
    // The message gives the full source path and the target as Windows spells it, followed by the
    // reason, so a player can see which machine.cfg entry is meant.
    EXPECT_EQ(log.lines[1], (m_dir.path() / "client" / "files" / "shop.catalogue").string() +
                                " ---> Q:\\Catalogue\\ ...failed: no drive of the game's Wine "
                                "prefix holds that folder");
    // Nothing lands beside the client under a name made of the Windows path.
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        EXPECT_EQ(entry.path().filename().string().find("Q:"), std::string::npos);
}

} // namespace
