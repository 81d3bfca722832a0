#include "install_support.h"
#include "platform/registry.h"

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

// The player's part: take the comment marks off the key lines the client wrote.
std::string Uncommented(const std::string& text)
{
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind(";[", 0) == 0 || line.rfind(";Directory=", 0) == 0)
            line.erase(0, 1);
        out += line + "\n";
    }
    return out;
}

TEST(RegistryFileOpenOrCreate, MissingFileIsWrittenWithTheKeysToFillIn)
{
    zvtest::TempDir dir;
    const auto path = dir.path() / "config" / "zorvani" / "registry.ini";
    RegistryFile reg = RegistryFile::OpenOrCreate(wxString(path.string()));

    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << "neither the file nor its folders";
    EXPECT_FALSE(reg.KeyExists(kClient)) << "the client must go on saying what is missing";
    EXPECT_FALSE(reg.KeyExists(kGame));
    const wxString help = reg.MissingKeyHelp();
    EXPECT_NE(help.find("has been created"), wxString::npos) << help;
    EXPECT_NE(help.find("\n" + path.string() + "\n"), wxString::npos) << help;
    EXPECT_NE(help.find(kClient), wxString::npos) << help;
    EXPECT_NE(help.find(kGame), wxString::npos) << help;

    // What the file offers is what the client reads once the marks are gone.
    const std::string written = zvtest::TempDir::Read(path);
    RegistryFile filled = RegistryFile::Parse(Uncommented(written));
    EXPECT_TRUE(filled.KeyExists(kGame));
    wxString value;
    ASSERT_TRUE(filled.QueryString(kClient, "Directory", value));
    EXPECT_EQ(value, wxGetHomeDir() + "/zorvani");

    // From now on the file is the player's: kept as it is, and no more help.
    RegistryFile again = RegistryFile::OpenOrCreate(wxString(path.string()));
    EXPECT_EQ(again.MissingKeyHelp(), "");
    EXPECT_EQ(zvtest::TempDir::Read(path), written);
}

struct UnwritableCase
{
    const char* label;
    // Below the test's folder, which also holds a file "blocker" and a folder "folder".
    const char* file;
};

void PrintTo(const UnwritableCase& c, std::ostream* os)
{
    *os << c.label;
}

class RegistryFileUnwritable : public ::testing::TestWithParam<UnwritableCase>
{
};

TEST_P(RegistryFileUnwritable, SaysItCouldNotBeCreated)
{
    zvtest::TempDir dir;
    dir.Write("blocker", "not a folder");
    std::filesystem::create_directory(dir.path() / "folder");
    const auto path = dir.path() / GetParam().file;

    zvtest::CapturedLog log;
    RegistryFile reg = RegistryFile::OpenOrCreate(wxString(path.string()));

    EXPECT_FALSE(std::filesystem::is_regular_file(path));
    EXPECT_FALSE(reg.KeyExists(kClient));
    const wxString help = reg.MissingKeyHelp();
    EXPECT_EQ(help.find("has been created"), wxString::npos) << help;
    // The system's reason in brackets, then where the file belongs.
    EXPECT_TRUE(help.Matches("*could not be created (?*):\n" + path.string() + "\n*")) << help;
    EXPECT_NE(help.find(kClient), wxString::npos) << help;
    EXPECT_TRUE(log.lines.empty()) << "the library complained on its own: " << log.lines[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryFileUnwritable,
                         ::testing::Values(UnwritableCase{"AFileStandsWhereItsFolderWouldBe",
                                                          "blocker/registry.ini"},
                                           UnwritableCase{"AFolderHasItsName", "folder"}),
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
