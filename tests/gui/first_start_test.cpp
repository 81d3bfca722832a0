// The first start on Linux: the game found under Wine with no question, the
// first-start dialog when nothing is found, and what each answer leads to.
#include "app/first_start_dialog.h"
#include "app/main_frame.h"
#include "dialog_expectations.h"
#include "install/fake_prefix.h"
#include "install/game_paths.h"
#include "platform/registry.h"
#include "support/environment.h"
#include "support/ipc_namespace.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

namespace fs = std::filesystem;
using zvtest::ExpectBox;
using zvtest::GtestModalHook;
using zvtest::ScopedEnvironment;

// Answers the first-start dialog from inside its modal call: the hook hands the dialog over
// instead of showing it, the callback works on its real controls, and the value it returns becomes
// the result of ShowModal. Each test brings its own callback.
class ExpectFirstStart : public wxExpectModalBase<FirstStartDialog, ExpectFirstStart>
{
  public:
    explicit ExpectFirstStart(std::function<int(FirstStartDialog*)> answer)
        : m_answer(std::move(answer))
    {
    }

  protected:
    int OnInvoked(FirstStartDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), "Zorvani Client: first start");
        return m_answer(dialog);
    }

  private:
    std::function<int(FirstStartDialog*)> m_answer;
};

class ExpectChooser : public wxExpectModalBase<wxDirDialog, ExpectChooser>
{
  public:
    ExpectChooser(const wxString& message, const wxString& pick) : m_message(message), m_pick(pick)
    {
    }

  protected:
    int OnInvoked(wxDirDialog* chooser) const override
    {
        EXPECT_EQ(chooser->GetMessage(), m_message);
        // The native chooser only takes its path from the user's click; set the
        // answer where GetPath reads it.
        chooser->SetPath(m_pick);
        chooser->wxDirDialogBase::SetPath(m_pick);
        return wxID_OK;
    }

  private:
    wxString m_message;
    wxString m_pick;
};

class FirstStartDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // An empty machine.cfg will do: the dialog is expected to look at whether the file is
        // there, not at what it holds.
        m_dirs.Write("game/machine.cfg", "");
        fs::create_directories(m_dirs.path() / "empty");
    }
    wxString Dir(const char* name) const { return (m_dirs.path() / name).string(); }
    zvtest::TempDir m_dirs;
};

TEST_F(FirstStartDialogTest, OkOnlyOnceTheGameFolderHoldsMachineCfg)
{
    ExpectFirstStart dialog(
        [this](FirstStartDialog* d)
        {
            EXPECT_EQ(d->m_clientField->GetValue(), "/suggested/zorvani");
            EXPECT_EQ(d->m_gameField->GetValue(), "");
            // An empty game field asks for a folder; a folder without machine.cfg gets the other
            // note below, so the two cases must stay apart.
            EXPECT_EQ(d->m_gameNote->GetLabel(), "Choose the folder that holds machine.cfg.");
            EXPECT_FALSE(d->m_ok->IsEnabled());

            // SetValue sends a text event, unlike ChangeValue, so the note and the OK button are
            // brought up to date before the next line reads them.
            d->m_gameField->SetValue(Dir("empty"));
            EXPECT_EQ(d->m_gameNote->GetLabel(), "There is no machine.cfg in this folder.");
            EXPECT_FALSE(d->m_ok->IsEnabled());

            d->m_gameField->SetValue("  " + Dir("game") + " ");
            EXPECT_EQ(d->m_gameNote->GetLabel(), "machine.cfg is there.");
            EXPECT_TRUE(d->m_ok->IsEnabled());

            // A single blank has to count as no folder, though the game folder is still good: OK
            // needs both fields.
            d->m_clientField->SetValue(" ");
            EXPECT_FALSE(d->m_ok->IsEnabled()) << "no client folder";
            d->m_clientField->SetValue(Dir("mine"));
            EXPECT_TRUE(d->m_ok->IsEnabled());
            return wxID_OK;
        });
    GtestModalHook hook;
    hook.AddExpectation(dialog);
    wxString client = "/suggested/zorvani";
    wxString game;
    EXPECT_TRUE(AskFirstStartFolders(nullptr, client, game));
    hook.CheckUnmetExpectations();
    EXPECT_EQ(client, Dir("mine"));
    EXPECT_EQ(game, Dir("game")) << "blanks at the ends are no part of a folder";
}

TEST_F(FirstStartDialogTest, ChoosersFillTheFields)
{
    ExpectChooser chooseGame("Choose the Docking Station folder", Dir("game"));
    ExpectChooser chooseClient("Choose the Zorvani folder", Dir("mine"));
    ExpectFirstStart dialog(
        [&](FirstStartDialog* d)
        {
            wxCommandEvent click(wxEVT_BUTTON);
            // The chooser opens while the first-start dialog is still being answered; the hook
            // answers this nested dialog from the same queue.
            d->OnChooseGame(click);
            EXPECT_EQ(d->m_gameField->GetValue(), Dir("game"));
            EXPECT_TRUE(d->m_ok->IsEnabled());
            d->OnChooseClient(click);
            EXPECT_EQ(d->m_clientField->GetValue(), Dir("mine"));
            return wxID_OK;
        });
    GtestModalHook hook;
    // Expectations are met in the order they are added: the outer dialog first, then the choosers
    // in the order the callback opens them.
    hook.AddExpectation(dialog);
    hook.AddExpectation(chooseGame);
    hook.AddExpectation(chooseClient);
    wxString client = "/suggested";
    wxString game = Dir("empty");
    EXPECT_TRUE(AskFirstStartFolders(nullptr, client, game));
    hook.CheckUnmetExpectations();
    EXPECT_EQ(client, Dir("mine"));
    EXPECT_EQ(game, Dir("game"));
}

// The whole window on a machine where the client has to find its folders: no
// registry file, a home of its own, a Wine prefix of the test's making.
class FirstStartWindow : public ::testing::Test
{
  protected:
    // The environment is already set, since the members below are built before SetUp runs. The two
    // folder globals outlive a test, so they are wiped before the window looks for its folders.
    void SetUp() override
    {
        zvtest::UseOwnIpcNamespace();
        g_programDir.clear();
        g_gameDir.clear();
    }
    void TearDown() override
    {
        // A window that closed itself is already queued for deletion; deleting it here as well
        // would free it twice.
        if (m_frame && !wxTheApp->IsScheduledForDestruction(m_frame))
            delete m_frame;
        // Idle processing destroys the queued window now, while the test's folders and environment
        // still stand.
        wxTheApp->ProcessIdle();
        g_programDir.clear();
        g_gameDir.clear();
    }
    // Builds the window and answers the dialogs its constructor opens, in the order given. With an
    // empty list no dialog may appear; a listed one that stays away fails the test.
    void BuildWindow(const std::vector<wxModalExpectation*>& dialogs)
    {
        GtestModalHook hook;
        for (wxModalExpectation* dialog : dialogs)
            hook.AddExpectation(*dialog);
        m_frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(500, 500));
        hook.CheckUnmetExpectations();
    }
    wxString Path(const std::string& relative) const { return (m_dirs.path() / relative).string(); }
    // Needs BuildWindow first, as it reads through m_frame.
    std::string LogText() const { return m_frame->m_logPane->GetValue().ToStdString(); }

    zvtest::TempDir m_dirs;
    // Just a path: no file is written here, so the window starts without a registry file.
    const std::string m_registry = (m_dirs.path() / "config" / "registry.ini").string();
    ScopedEnvironment m_file{"ZORVANI_REGISTRY_FILE", m_registry};
    ScopedEnvironment m_home{"HOME", (m_dirs.path() / "home").string()};
    // With no value here, the data folder falls back to .local/share under HOME, which the tests
    // expect.
    ScopedEnvironment m_data{"XDG_DATA_HOME", std::nullopt};
    ScopedEnvironment m_prefix{"WINEPREFIX", (m_dirs.path() / "prefix").string()};
    MainFrame* m_frame = nullptr;
};

TEST_F(FirstStartWindow, GameUnderWineIsFoundWithoutAQuestion)
{
    const fs::path prefix =
        zvtest::MakePrefix(m_dirs, "prefix", zvtest::GameKeyLines("C:\\Games\\Docking Station"));
    // The key names the folder the Windows way; the game is put at the matching place in the
    // prefix, and this host path is what must come out.
    const fs::path game = zvtest::MakeGame(prefix, "Games/Docking Station");

    BuildWindow({});

    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(m_frame));
    EXPECT_EQ(g_gameDir, game.string());
    EXPECT_EQ(g_programDir, Path("home/.local/share/zorvani"));
    EXPECT_TRUE(fs::is_directory(std::string(g_programDir)));
    EXPECT_NE(LogText().find("Found Docking Station under Wine: " + game.string()),
              std::string::npos)
        << LogText();
    // Read back from disk, so the found folder must have been saved and not just kept in
    // g_gameDir.
    zv::RegistryFile written = zv::RegistryFile::Load(m_registry);
    wxString value;
    EXPECT_TRUE(written.QueryString(
        "HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast", "Directory",
        value));
    EXPECT_EQ(value, game.string());
}

TEST_F(FirstStartWindow, NothingFoundAndCancelledGivesTheRegistryError)
{
    zvtest::MakePrefix(m_dirs, "prefix", "");
    ExpectFirstStart dialog(
        [this](FirstStartDialog* d)
        {
            EXPECT_EQ(d->m_clientField->GetValue(), Path("home/.local/share/zorvani"));
            return wxID_CANCEL;
        });
    ExpectBox box({"Registry error",
                   "The Zorvani are not installed properly, please start the installation of the "
                   "Zorvani Client again.\n\n" +
                       zv::RegistryFileHelp(m_registry),
                   wxOK | wxCENTRE, wxICON_ERROR, wxID_OK, true});
    BuildWindow({&dialog, &box});

    // The window closes itself during construction, yet m_frame stays usable until idle time, when
    // the queued deletion happens.
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(m_frame)) << "the window was not closed";
    // Cancelling must leave no trace: neither a registry file nor the suggested client folder.
    EXPECT_FALSE(fs::exists(m_registry));
    EXPECT_FALSE(fs::exists(m_dirs.path() / "home" / ".local"));
}

TEST_F(FirstStartWindow, NothingFoundAndAnsweredGoesOn)
{
    m_dirs.Write("game/machine.cfg", "");
    ExpectFirstStart dialog(
        [this](FirstStartDialog* d)
        {
            d->m_gameField->SetValue(Path("game"));
            // Replaces the suggested folder with one that does not exist yet; accepting the dialog
            // must create it.
            d->m_clientField->SetValue(Path("client"));
            return wxID_OK;
        });
    BuildWindow({&dialog});

    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(m_frame));
    EXPECT_EQ(g_gameDir, Path("game"));
    EXPECT_EQ(g_programDir, Path("client"));
    EXPECT_TRUE(fs::is_directory(m_dirs.path() / "client"));
    EXPECT_TRUE(fs::exists(m_registry));
}

} // namespace
