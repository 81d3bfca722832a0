// Building the main window locates the client's and the game's folders: every
// box and folder chooser is answered and checked here on the real dialogs.
#include "app/main_frame.h"
#include "install/game_paths.h"
#include "support/ipc_namespace.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/dirdlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

namespace
{

// Failures of the dialog hook become test failures instead of library asserts.
class GtestModalHook : public wxTestingModalHook
{
protected:
    void ReportFailure(const wxString& msg) override { ADD_FAILURE() << msg; }
};

// A message box with its caption, text and style checked; logging must be off.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox>
{
public:
    ExpectBox(const wxString& caption, const wxString& text, long style, int answer = wxID_OK)
        : m_caption(caption), m_text(text), m_style(style), m_answer(answer)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        EXPECT_EQ(box->GetCaption(), m_caption);
        EXPECT_EQ(box->GetMessage(), m_text);
        const long kChecked = wxOK | wxCANCEL | wxYES_NO | wxICON_MASK | wxCENTRE;
        EXPECT_EQ(box->GetMessageDialogStyle() & kChecked, m_style);
        EXPECT_FALSE(wxLog::IsEnabled()) << "logging on while a box is shown";
        return m_answer;
    }

private:
    wxString m_caption, m_text;
    long m_style;
    int m_answer;
};

// The folder chooser: checks its message and empty start, then picks a folder or cancels.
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

wxString UpdateError(const wxString& tried)
{
    return "Could not find a valid Docking Station installationdir.\nTried: " + tried +
           "\nSelect the correct dir in the next dialog\nor install the game first, please.\n"
           "Without the correct dir the Zorvani\ncannot be installed or updated!";
}

const std::string kClientGroup = "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\n";
const std::string kGameGroup = "[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast]\n";
const std::string kWindowsGroup = "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\n";

// One dialog of a case: a box that shows "Tried: " + a folder, or the chooser.
struct Step
{
    enum Kind { UpdateBox, Chooser } kind;
    std::optional<std::string> folder; // the folder shown, or the one picked (nullopt cancels)
};

// Placeholders: {client}, {game} (holds machine.cfg), {empty} (a folder without it).
struct LocateCase
{
    const char* label;
    std::string registry;
    std::vector<Step> steps;
    std::string programDir;
    std::string gameDir;
};

class LocateGameWindow : public ::testing::TestWithParam<LocateCase>
{
protected:
    void SetUp() override
    {
        zvtest::UseOwnIpcNamespace();
        m_dirs.Write("client/files/.keep", "");
        m_dirs.Write("game/machine.cfg", "");
        std::filesystem::create_directories(m_dirs.path() / "empty");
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
    std::string Fill(std::string text) const
    {
        const std::pair<std::string, std::string> subs[] = {{"{client}", (m_dirs.path() / "client").string()},
                                                            {"{game}", (m_dirs.path() / "game").string()},
                                                            {"{empty}", (m_dirs.path() / "empty").string()}};
        for (const auto& s : subs)
            for (size_t at; (at = text.find(s.first)) != std::string::npos;)
                text.replace(at, s.first.size(), s.second);
        return text;
    }
    void UseRegistry(const std::string& text)
    {
        setenv("ZORVANI_REGISTRY_FILE", m_dirs.Write("registry.ini", Fill(text)).c_str(), 1);
    }

    zvtest::TempDir m_dirs;
    MainFrame* m_frame = nullptr;
};

TEST_P(LocateGameWindow, AsksUntilAFolderHoldsTheGame)
{
    const LocateCase& c = GetParam();
    UseRegistry(c.registry);
    std::vector<std::unique_ptr<wxModalExpectation>> expected;
    for (const Step& step : c.steps)
    {
        if (step.kind == Step::UpdateBox)
            expected.push_back(std::make_unique<ExpectBox>("Update error", UpdateError(Fill(*step.folder)),
                                                           wxOK | wxCENTRE));
        else
            expected.push_back(std::make_unique<ExpectChooser>(
                step.folder ? std::optional<wxString>(Fill(*step.folder)) : std::nullopt));
    }
    {
        GtestModalHook hook;
        for (const auto& e : expected)
            hook.AddExpectation(*e);
        m_frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(500, 500));
        hook.CheckUnmetExpectations();
    }
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(m_frame));
    EXPECT_EQ(g_programDir, Fill(c.programDir));
    EXPECT_EQ(g_gameDir, Fill(c.gameDir));
    EXPECT_TRUE(wxLog::IsEnabled());
    EXPECT_EQ(m_frame->m_logPane->GetValue(), "") << "something was logged while locating";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocateGameWindow,
    ::testing::Values(
        LocateCase{"GameKeyWithTrailingSeparator",
                   kClientGroup + "Directory={client}\n" + kGameGroup + "Directory={game}/\n", {}, "{client}",
                   "{game}"},
        LocateCase{"NoGameKeyProgramFilesTriedThenCancelled",
                   kClientGroup + "Directory={client}\n" + kWindowsGroup + "ProgramFilesDir={empty}\n",
                   {{Step::UpdateBox, "{empty}"}, {Step::Chooser, std::nullopt}}, "{client}", "{empty}"},
        LocateCase{"NeitherKeyThenValidChoice", kClientGroup + "Directory={client}\n",
                   {{Step::UpdateBox, ""}, {Step::Chooser, "{game}"}}, "{client}", "{game}"},
        LocateCase{"WrongChoiceAsksAgainAndCancelKeepsIt", kClientGroup + "Directory={client}\n",
                   {{Step::UpdateBox, ""},
                    {Step::Chooser, "{empty}"},
                    {Step::UpdateBox, "{empty}"},
                    {Step::Chooser, std::nullopt}},
                   "{client}", "{empty}"},
        LocateCase{"ClientKeyWithoutDirectory", kClientGroup + kGameGroup + "Directory={game}\n", {}, "", "{game}"}),
    [](const ::testing::TestParamInfo<LocateCase>& info) { return std::string(info.param.label); });

TEST_F(LocateGameWindow, MissingClientKeyShowsTheErrorAndClosesTheWindow)
{
    UseRegistry(kGameGroup + "Directory={game}\n");
    ExpectBox box("Registry error",
                  "The Zorvani are not installed properly, please start the installation of the Zorvani Client "
                  "again.",
                  wxOK | wxICON_ERROR | wxCENTRE);
    {
        GtestModalHook hook;
        hook.AddExpectation(box);
        m_frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(500, 500));
        hook.CheckUnmetExpectations();
    }
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(m_frame)) << "the window was not closed";
    EXPECT_EQ(g_programDir, "");
    EXPECT_EQ(g_gameDir, "");
    EXPECT_TRUE(wxLog::IsEnabled());
    wxWeakRef<MainFrame> frame(m_frame);
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(frame) << "the closed window was not destroyed";
    if (!frame)
        m_frame = nullptr;
}

} // namespace
