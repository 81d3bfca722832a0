#include "install/locate_game.h"
#include "support/install_support.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/utils.h>

namespace
{

using zvtest::ScriptedPrompts;

const long kUpdateErrorStyle = wxOK | wxCENTRE;

wxString Tried(const wxString& candidate)
{
    return "Could not find a valid Docking Station installationdir.\nTried: " + candidate +
           "\nSelect the correct dir in the next dialog\nor install the game first, please.\n"
           "Without the correct dir the Zorvani\ncannot be installed or updated!";
}

// Placeholders in a case: {client}, {game} (holds machine.cfg), {empty} (a folder without it),
// {sep} (the platform's path separator).
struct LocateCase
{
    const char* label;
    std::string registry;
    std::vector<std::optional<std::string>> chosen; // folders the chooser returns; nullopt cancels
    std::vector<int> answers;                       // answers to the message boxes
    bool keepsWindow;
    std::string programDir;
    std::string gameDir;
    std::vector<std::string> triedShown; // one "Update error" box per entry, showing this candidate
    int choosers;
};

void PrintTo(const LocateCase& c, std::ostream* os)
{
    *os << c.label;
}

const std::string kClientGroup = "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\n";
const std::string kGameGroup =
    "[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast]\n";
const std::string kWindowsGroup =
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\n";

class LocateGameTest : public ::testing::TestWithParam<LocateCase>
{
  protected:
    void SetUp() override
    {
        m_dir.Write("game/machine.cfg", "");
        std::filesystem::create_directories(m_dir.path() / "empty");
        g_programDir = "stale";
        g_gameDir = "stale";
    }
    void TearDown() override
    {
        g_programDir.clear();
        g_gameDir.clear();
    }
    std::string Fill(std::string text) const
    {
        const std::pair<std::string, std::string> subs[] = {
            {"{client}", (m_dir.path() / "client").string()},
            {"{game}", (m_dir.path() / "game").string()},
            {"{empty}", (m_dir.path() / "empty").string()},
            {"{sep}", std::string(1, wxFILE_SEP_PATH)}};
        for (const auto& s : subs)
            for (size_t at; (at = text.find(s.first)) != std::string::npos;)
                text.replace(at, s.first.size(), s.second);
        return text;
    }
    zvtest::TempDir m_dir;
};

TEST_P(LocateGameTest, FindsFoldersAndAsksAsNeeded)
{
    const LocateCase& c = GetParam();
    zv::RegistryFile registry = zv::RegistryFile::Parse(Fill(c.registry));
    ScriptedPrompts prompts;
    for (const auto& folder : c.chosen)
        prompts.folders.push_back(folder ? std::optional<wxString>(Fill(*folder)) : std::nullopt);
    prompts.answers.assign(c.answers.begin(), c.answers.end());
    if (!c.keepsWindow)
        g_programDir.clear(), g_gameDir.clear();

    zvtest::CapturedLog log;
    EXPECT_EQ(LocateGame(registry, prompts, nullptr), c.keepsWindow);

    EXPECT_EQ(g_programDir, Fill(c.programDir));
    EXPECT_EQ(g_gameDir, Fill(c.gameDir));
    if (!c.keepsWindow)
    {
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].caption, "Registry error");
        EXPECT_EQ(prompts.messages[0].text,
                  "The Zorvani are not installed properly, please start the "
                  "installation of the Zorvani Client again.");
        EXPECT_EQ(prompts.messages[0].style, wxOK | wxICON_ERROR | wxCENTRE);
    }
    else
    {
        ASSERT_EQ(prompts.messages.size(), c.triedShown.size());
        for (size_t i = 0; i < c.triedShown.size(); ++i)
        {
            EXPECT_EQ(prompts.messages[i].caption, "Update error");
            EXPECT_EQ(prompts.messages[i].text, Tried(Fill(c.triedShown[i])));
            EXPECT_EQ(prompts.messages[i].style, kUpdateErrorStyle);
        }
    }
    ASSERT_EQ(static_cast<int>(prompts.choosers.size()), c.choosers);
    // Each chooser opens at the folder the box before it named, when that is a
    // folder, else at home.
    for (size_t i = 0; i < prompts.choosers.size() && i < c.triedShown.size(); ++i)
    {
        const std::string tried = Fill(c.triedShown[i]);
        const wxString start = !tried.empty() && std::filesystem::is_directory(tried)
                                   ? wxString(tried)
                                   : wxGetHomeDir();
        EXPECT_EQ(prompts.choosers[i].text, "Choose the correct directory|" + start);
    }
    for (const auto& shown : prompts.messages)
        EXPECT_FALSE(shown.loggingOn);
    for (const auto& shown : prompts.choosers)
        EXPECT_FALSE(shown.loggingOn);
    EXPECT_TRUE(log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocateGameTest,
    ::testing::Values(
        LocateCase{
            "ClientKeyMissing", kGameGroup + "Directory={game}\n", {}, {}, false, "", "", {}, 0},
        LocateCase{"GameKeyWithTrailingSeparator",
                   kClientGroup + "Directory={client}\n" + kGameGroup + "Directory={game}{sep}\n",
                   {},
                   {},
                   true,
                   "{client}",
                   "{game}",
                   {},
                   0},
        LocateCase{"NoGameKeySoProgramFilesTried",
                   kClientGroup + "Directory={client}\n" + kWindowsGroup +
                       "ProgramFilesDir={empty}\n",
                   {},
                   {},
                   true,
                   "{client}",
                   "{empty}",
                   {"{empty}"},
                   1},
        LocateCase{"NeitherKey",
                   kClientGroup + "Directory={client}\n",
                   {},
                   {},
                   true,
                   "{client}",
                   "",
                   {""},
                   1},
        LocateCase{"GameKeyWithoutValueDoesNotFallBack",
                   kClientGroup + "Directory={client}\n" + kGameGroup + kWindowsGroup +
                       "ProgramFilesDir={game}\n",
                   {},
                   {},
                   true,
                   "{client}",
                   "",
                   {""},
                   1},
        LocateCase{"WrongChoiceAsksAgainThenValidChoiceEnds",
                   kClientGroup + "Directory={client}\n",
                   {"{empty}", "{game}"},
                   {},
                   true,
                   "{client}",
                   "{game}",
                   {"", "{empty}"},
                   2},
        LocateCase{"CancelKeepsLastCandidate",
                   kClientGroup + "Directory={client}\n",
                   {"{empty}", std::nullopt},
                   {},
                   true,
                   "{client}",
                   "{empty}",
                   {"", "{empty}"},
                   2},
        LocateCase{"BoxThatCannotShowEndsTheSearch",
                   kClientGroup + "Directory={client}\n" + kWindowsGroup +
                       "ProgramFilesDir={empty}\n",
                   {},
                   {wxID_CANCEL},
                   true,
                   "{client}",
                   "{empty}",
                   {"{empty}"},
                   0},
        LocateCase{"ClientKeyWithoutDirectory",
                   kClientGroup + kGameGroup + "Directory={game}\n",
                   {},
                   {},
                   true,
                   "",
                   "{game}",
                   {},
                   0}),
    [](const ::testing::TestParamInfo<LocateCase>& info) { return std::string(info.param.label); });

// A registry that knows where the player's keys go (the registry file that
// was missing) adds that below the error, whose own text stays the first line.
TEST(LocateGameMissingKey, HelpFollowsTheErrorText)
{
    struct NoKeys : zv::RegistrySource
    {
        bool KeyExists(const wxString&) override { return false; }
        bool QueryString(const wxString&, const wxString&, wxString&) override { return false; }
        wxString MissingKeyHelp() const override { return "The file:\n/x/registry.ini"; }
    } registry;
    ScriptedPrompts prompts;
    g_programDir.clear();
    g_gameDir.clear();

    EXPECT_FALSE(LocateGame(registry, prompts, nullptr));

    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, "Registry error");
    EXPECT_EQ(prompts.messages[0].text,
              "The Zorvani are not installed properly, please start the installation of the "
              "Zorvani Client again.\n\nThe file:\n/x/registry.ini");
    EXPECT_EQ(prompts.messages[0].style, wxOK | wxICON_ERROR | wxCENTRE);
    EXPECT_TRUE(prompts.choosers.empty());
    EXPECT_EQ(g_programDir, "");
    EXPECT_EQ(g_gameDir, "");
}

TEST(LocateGameLogging, RestoresTheFormerStateOnEveryPath)
{
    zvtest::TempDir dir;
    dir.Write("game/machine.cfg", "");
    struct Path
    {
        const char* label;
        std::string registry;
        std::deque<int> answers;
    };
    const Path paths[] = {
        {"client key missing", "", {}},
        {"game found",
         kClientGroup + "Directory=/x\n" + kGameGroup + "Directory=" + dir.str() + "/game\n",
         {}},
        {"box not shown", kClientGroup + "Directory=/x\n", {wxID_CANCEL}},
        {"chooser cancelled", kClientGroup + "Directory=/x\n", {}},
    };
    for (bool before : {true, false})
    {
        for (const Path& path : paths)
        {
            zv::RegistryFile reg = zv::RegistryFile::Parse(path.registry);
            ScriptedPrompts prompts;
            prompts.answers = path.answers;
            wxLog::EnableLogging(before);
            LocateGame(reg, prompts, nullptr);
            EXPECT_EQ(wxLog::IsEnabled(), before) << path.label;
            for (const auto& shown : prompts.messages)
                EXPECT_FALSE(shown.loggingOn) << path.label;
        }
    }
    wxLog::EnableLogging(true);
    g_programDir.clear();
    g_gameDir.clear();
}

} // namespace
