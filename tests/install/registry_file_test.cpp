#include "platform/registry.h"
#include "support/install_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <wx/utils.h>

namespace
{

using zv::RegistryFile;

const char kClient[] = "HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani";
const char kGame[] = "HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast";

struct ReadCase
{
    const char* label;
    std::string text;
    const char* key;
    const char* name;
    bool found;
    const char* value;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.label;
}

class RegistryFileRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(RegistryFileRead, GivesTheValueExactly)
{
    const ReadCase& c = GetParam();
    RegistryFile reg = RegistryFile::Parse(c.text);
    wxString value = "untouched";
    EXPECT_EQ(reg.QueryString(c.key, c.name, value), c.found);
    EXPECT_EQ(value, wxString::FromUTF8(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFileRead,
    ::testing::Values(
        ReadCase{"BackslashesStayAsWritten",
                 "[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast]\n"
                 "Directory=C:\\Games\\DS\\\n",
                 kGame, "Directory", true, "C:\\Games\\DS\\"},
        ReadCase{"KeyAndValueNamesIgnoreCase",
                 "[hkey_current_user\\software\\fennwick\\zorvani]\ndirectory=/opt/z\n", kClient,
                 "Directory", true, "/opt/z"},
        ReadCase{"CrLfLineEnds",
                 "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\r\nDirectory=/opt/z\r\n",
                 kClient, "Directory", true, "/opt/z"},
        ReadCase{"BlanksAroundAreTrimmedQuotesKeepThem",
                 "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\n  Directory = \" /a b \" \n",
                 kClient, "Directory", true, " /a b "},
        ReadCase{"CommentsAndEntriesOutsideAGroupIgnored",
                 "Directory=/nowhere\n; "
                 "Directory=/no\n[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\n"
                 "# Directory=/no\nDirectory=/yes\n",
                 kClient, "Directory", true, "/yes"},
        ReadCase{
            "LaterEntryWins",
            "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory=/one\nDirectory=/two\n",
            kClient, "Directory", true, "/two"},
        ReadCase{"ValueOfAnotherKeyNotFound",
                 "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory=/one\n[" +
                     std::string(kGame) + "]\n",
                 kGame, "Directory", false, "untouched"},
        ReadCase{"ExpandableStringExpanded",
                 "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory=expand:${ZV_TEST_"
                 "BASE}/z\n",
                 kClient, "Directory", true, "/base/z"},
        ReadCase{"PlainStringNotExpanded",
                 "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory=${ZV_TEST_BASE}/z\n",
                 kClient, "Directory", true, "${ZV_TEST_BASE}/z"},
        ReadCase{"Utf8Path",
                 "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory=/home/j\xc3\xb6rg\n",
                 kClient, "Directory", true, "/home/j\xc3\xb6rg"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

TEST(RegistryFile, KeyExistsEvenWithoutValues)
{
    RegistryFile reg =
        RegistryFile::Parse("[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\n");
    EXPECT_TRUE(reg.KeyExists("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion"));
    EXPECT_FALSE(reg.KeyExists(kClient));
    // A parent of a key is no key of its own in the file.
    EXPECT_FALSE(reg.KeyExists("HKEY_LOCAL_MACHINE\\Software\\Microsoft"));
}

TEST(RegistryFile, MissingFileMeansEveryKeyMissing)
{
    zvtest::TempDir dir;
    RegistryFile reg = RegistryFile::Load(wxString((dir.path() / "none.ini").string()));
    EXPECT_FALSE(reg.KeyExists(kClient));
}

TEST(RegistryFile, LoadsFromDisk)
{
    zvtest::TempDir dir;
    auto path = dir.Write("registry.ini",
                          "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory=D:\\Z\\\n");
    RegistryFile reg = RegistryFile::Load(wxString(path.string()));
    wxString value;
    ASSERT_TRUE(reg.QueryString(kClient, "Directory", value));
    EXPECT_EQ(value, "D:\\Z\\");
}

// Values the client writes are read back exactly, whatever they hold.
TEST(RegistryFileValues, ReadBackExactly)
{
    const char* const values[] = {
        "/home/me/Docking Station",
        " blanks at both ends ",
        "expand:${HOME} is no variable here",
        "\"quoted\"",
        "=;#[x]",
        "/home/j\xc3\xb6rg/\xe2\x82\xac",
        "",
    };
    for (const char* value : values)
    {
        const std::string text =
            zv::SetRegistryFileValues("", {{kClient, "Directory", wxString::FromUTF8(value)}});
        wxString read = "untouched";
        EXPECT_TRUE(RegistryFile::Parse(text).QueryString(kClient, "Directory", read)) << text;
        EXPECT_EQ(read, wxString::FromUTF8(value)) << text;
    }
}

struct EditCase
{
    const char* label;
    std::string before;
    std::string after;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.label;
}

class RegistryFileEdit : public ::testing::TestWithParam<EditCase>
{
};

// The player's file keeps its lines, comments and line ends; the value goes
// where a reader of the file would look for it.
TEST_P(RegistryFileEdit, ChangesOnlyTheValue)
{
    const EditCase& c = GetParam();
    EXPECT_EQ(zv::SetRegistryFileValues(c.before, {{kGame, "Directory", "/g"}}), c.after);
}

const std::string kClientLine = "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]";
const std::string kGameLine =
    "[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast]";

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFileEdit,
    ::testing::Values(
        EditCase{"EmptyFile", "", kGameLine + "\nDirectory=/g\n"},
        EditCase{"NewGroupAtTheEnd", "; mine\n" + kClientLine + "\nDirectory=/z",
                 "; mine\n" + kClientLine + "\nDirectory=/z\n\n" + kGameLine + "\nDirectory=/g\n"},
        EditCase{"ValueReplacedInPlace",
                 kGameLine + "\n; the old one\n  directory = /old  \nOther=1\n" + kClientLine +
                     "\n",
                 kGameLine + "\n; the old one\nDirectory=/g\nOther=1\n" + kClientLine + "\n"},
        EditCase{"LastOfTwoReplaced", kGameLine + "\nDirectory=/a\nDirectory=/b\n",
                 kGameLine + "\nDirectory=/a\nDirectory=/g\n"},
        EditCase{"CommentedValueIsNotTheValue", kGameLine + "\n;Directory=/a\n\n" + kClientLine,
                 kGameLine + "\n;Directory=/a\nDirectory=/g\n\n" + kClientLine},
        EditCase{"AddedToTheGroupBeforeTheNext",
                 kGameLine + "\r\nOther=1\r\n\r\n" + kClientLine + "\r\nDirectory=/z\r\n",
                 kGameLine + "\r\nOther=1\r\nDirectory=/g\r\n\r\n" + kClientLine +
                     "\r\nDirectory=/z\r\n"},
        // Found by fuzzing: such a line ends the group for the reader too.
        EditCase{"LineWithAnUnclosedBracketEndsTheGroup",
                 kGameLine + "\nOther=1\n[broken\nDirectory=/x\n",
                 kGameLine + "\nOther=1\nDirectory=/g\n[broken\nDirectory=/x\n"},
        EditCase{"WindowsLineEndKept", kGameLine + "\r\nDirectory=/a\r\n",
                 kGameLine + "\r\nDirectory=/g\r\n"},
        EditCase{"OtherCaseOfTheKey",
                 "[hkey_local_machine\\software\\creature labs\\docking station\\installblast]\n",
                 "[hkey_local_machine\\software\\creature labs\\docking station\\installblast]\n"
                 "Directory=/g\n"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.label); });

TEST(RegistryFileStore, WritesTheFileAndItsFolders)
{
    zvtest::TempDir dir;
    const auto path = dir.path() / "config" / "zorvani" / "registry.ini";
    wxString reason;
    ASSERT_TRUE(zv::StoreRegistryValues(
        path.string(), {{kClient, "Directory", "/z"}, {kGame, "Directory", "/g"}}, reason))
        << reason;
    EXPECT_EQ(zvtest::TempDir::Read(path),
              "[" + std::string(kClient) + "]\nDirectory=/z\n\n[" + kGame + "]\nDirectory=/g\n");
    ASSERT_TRUE(zv::StoreRegistryValues(path.string(), {{kClient, "Directory", "/y"}}, reason));
    wxString value;
    ASSERT_TRUE(RegistryFile::Load(path.string()).QueryString(kClient, "Directory", value));
    EXPECT_EQ(value, "/y");
    // Nothing of the replacement is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

struct UnwritableCase
{
    const char* label;
    // Below the test's folder, which also holds a file "blocker" and a folder "folder".
    const char* file;
    const char* value;
};

void PrintTo(const UnwritableCase& c, std::ostream* os)
{
    *os << c.label;
}

class RegistryFileUnwritable : public ::testing::TestWithParam<UnwritableCase>
{
};

TEST_P(RegistryFileUnwritable, SaysWhyAndChangesNothing)
{
    zvtest::TempDir dir;
    dir.Write("blocker", "not a folder");
    std::filesystem::create_directory(dir.path() / "folder");
    const auto path = dir.path() / GetParam().file;

    zvtest::CapturedLog log;
    wxString reason;
    EXPECT_FALSE(
        zv::StoreRegistryValues(path.string(), {{kClient, "Directory", GetParam().value}}, reason));

    EXPECT_FALSE(std::filesystem::is_regular_file(path));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(zvtest::TempDir::Read(dir.path() / "blocker"), "not a folder");
    EXPECT_TRUE(log.lines.empty()) << "the library complained on its own: " << log.lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFileUnwritable,
    ::testing::Values(UnwritableCase{"AFileStandsWhereItsFolderWouldBe", "blocker/registry.ini",
                                     "/z"},
                      UnwritableCase{"AFolderHasItsName", "folder", "/z"},
                      // A line break would end the value and start a line of its own.
                      UnwritableCase{"ALineBreakInTheValue", "registry.ini", "/z\n[HKEY_X]"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info)
    { return std::string(info.param.label); });

struct PathCase
{
    const char* label;
    const char* override;
    const char* xdg;
    const char* expected; // $HOME stands for the home folder
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.label;
}

class RegistryFilePath : public ::testing::TestWithParam<PathCase>
{
  protected:
    void SetUp() override
    {
        Save("ZORVANI_REGISTRY_FILE");
        Save("XDG_CONFIG_HOME");
        Save("HOME");
        ::setenv("HOME", "/home/tester", 1);
    }
    void TearDown() override
    {
        for (auto& s : m_saved)
            s.second ? ::setenv(s.first.c_str(), s.second->c_str(), 1)
                     : ::unsetenv(s.first.c_str());
    }
    void Save(const char* name)
    {
        const char* v = std::getenv(name);
        m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_P(RegistryFilePath, FollowsTheEnvironment)
{
    const PathCase& c = GetParam();
    c.override ? ::setenv("ZORVANI_REGISTRY_FILE", c.override, 1)
               : ::unsetenv("ZORVANI_REGISTRY_FILE");
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(zv::DefaultRegistryFilePath(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFilePath,
    ::testing::Values(
        PathCase{"OverrideWins", "/etc/z.ini", "/xdg", "/etc/z.ini"},
        PathCase{"EmptyOverrideIgnored", "", "/xdg", "/xdg/zorvani/registry.ini"},
        PathCase{"XdgConfigHome", nullptr, "/xdg", "/xdg/zorvani/registry.ini"},
        PathCase{"RelativeXdgIgnored", nullptr, "rel", "/home/tester/.config/zorvani/registry.ini"},
        PathCase{"HomeConfig", nullptr, nullptr, "/home/tester/.config/zorvani/registry.ini"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.label); });

} // namespace

// The expansion rows read this variable.
static const int g_baseSet = ::setenv("ZV_TEST_BASE", "/base", 1);
