// Building the main window locates the client's and the game's folders. Which
// folder wins in which case is tested without a window (tests/install); here the
// real boxes and the real folder chooser are answered and checked.
#include "app/main_frame.h"
#include "dialog_expectations.h"
#include "install/game_paths.h"
#include "platform/registry.h"
#include "support/environment.h"
#include "support/ipc_namespace.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace
{

using zvtest::ExpectBox;
using zvtest::ExpectedBox;
using zvtest::GtestModalHook;

// The folder chooser: checks its message, then picks a folder or cancels
// (nullopt). Where it opens is the native chooser's to tell once it shows; the
// folder the client asks for is checked through scripted prompts.
class ExpectChooser : public wxExpectModalBase<wxDirDialog, ExpectChooser>
{
  public:
    explicit ExpectChooser(const std::optional<wxString>& pick) : m_pick(pick) {}

  protected:
    int OnInvoked(wxDirDialog* chooser) const override
    {
        EXPECT_EQ(chooser->GetMessage(), "Choose the correct directory");
        EXPECT_FALSE(wxLog::IsEnabled()) << "logging on while choosing";
        if (!m_pick)
            return wxID_CANCEL;
        chooser->SetPath(*m_pick);
        // The native chooser only takes its path from the user's click; set the
        // answer where GetPath reads it.
        chooser->wxDirDialogBase::SetPath(*m_pick);
        return wxID_OK;
    }

  private:
    std::optional<wxString> m_pick;
};

// The "Update error" box for a candidate; it has no icon, only OK.
ExpectedBox UpdateError(const wxString& tried, int answer)
{
    return {"Update error",
            "Could not find a valid Docking Station installationdir.\nTried: " + tried +
                "\nSelect the correct dir in the next dialog\nor install the game first, please.\n"
                "Without the correct dir the Zorvani\ncannot be installed or updated!",
            wxOK | wxCENTRE,
            wxICON_NONE,
            answer,
            true};
}

const std::string kClientGroup = "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\n";
const std::string kGameGroup =
    "[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast]\n";

class LocateGameWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zvtest::UseOwnIpcNamespace();
        m_dirs.Write("client/files/.keep", "");
        m_dirs.Write("game/machine.cfg", "");
        g_programDir.clear();
        g_gameDir.clear();
    }
    void TearDown() override
    {
        if (m_frame && !wxTheApp->IsScheduledForDestruction(m_frame))
            delete m_frame;
        // A closed window waits for idle time to be destroyed.
        wxTheApp->ProcessIdle();
        unsetenv("ZORVANI_REGISTRY_FILE");
        g_programDir.clear();
        g_gameDir.clear();
    }
    wxString Dir(const char* name) const { return (m_dirs.path() / name).string(); }
    void UseRegistry(const std::string& text)
    {
        setenv("ZORVANI_REGISTRY_FILE", m_dirs.Write("registry.ini", text).c_str(), 1);
    }
    // Builds the window with every dialog it must show, in order.
    void BuildWindow(const std::vector<wxModalExpectation*>& dialogs)
    {
        GtestModalHook hook;
        for (wxModalExpectation* dialog : dialogs)
            hook.AddExpectation(*dialog);
        m_frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(500, 500));
        hook.CheckUnmetExpectations();
    }
    void ExpectQuietStart()
    {
        EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(m_frame));
        EXPECT_EQ(g_programDir, Dir("client"));
        EXPECT_TRUE(wxLog::IsEnabled());
        EXPECT_EQ(m_frame->m_logPane->GetValue(), "") << "something was logged while locating";
    }

    zvtest::TempDir m_dirs;
    // The machine's own Wine prefixes and data folder stay out of the search.
    zvtest::ScopedEnvironment m_home{"HOME", (m_dirs.path() / "home").string()};
    zvtest::ScopedEnvironment m_data{"XDG_DATA_HOME", std::nullopt};
    zvtest::ScopedEnvironment m_prefix{"WINEPREFIX", std::nullopt};
    MainFrame* m_frame = nullptr;
};

TEST_F(LocateGameWindow, FolderChosenAfterTheUpdateErrorBoxIsTaken)
{
    UseRegistry(kClientGroup + "Directory=" + m_dirs.str() + "/client\n");
    ExpectBox box(UpdateError("", wxID_OK));
    ExpectChooser chooser(Dir("game"));
    BuildWindow({&box, &chooser});
    ExpectQuietStart();
    EXPECT_EQ(g_gameDir, Dir("game"));
}

// wxGTK closes a box with Esc or its close button as wxID_CANCEL; this box has
// only OK, so the chooser must follow all the same.
TEST_F(LocateGameWindow, ClosingTheUpdateErrorBoxStillOffersTheChooser)
{
    UseRegistry(kClientGroup + "Directory=" + m_dirs.str() + "/client\n" + kGameGroup +
                "Directory=" + m_dirs.str() + "/client\n");
    ExpectBox box(UpdateError(Dir("client"), wxID_CANCEL));
    ExpectChooser chooser(std::nullopt);
    BuildWindow({&box, &chooser});
    ExpectQuietStart();
    EXPECT_EQ(g_gameDir, Dir("client")) << "the last candidate stays";
}

// Off Windows no setup program writes the client's key: a registry file that
// names only the game gives the client its folder in the user's data folder.
TEST_F(LocateGameWindow, MissingClientKeyTakesTheDataFolder)
{
    UseRegistry(kGameGroup + "Directory=" + m_dirs.str() + "/game\n");
    BuildWindow({});
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(m_frame));
    const wxString data = Dir("home") + "/.local/share/zorvani";
    EXPECT_EQ(g_programDir, data);
    EXPECT_EQ(g_gameDir, Dir("game"));
    EXPECT_TRUE(std::filesystem::is_directory(std::string(data)));
    EXPECT_NE(zvtest::TempDir::Read(m_dirs.path() / "registry.ini").find("Directory=" + data),
              std::string::npos);
}

} // namespace
