// `zorvani-client --remove-addon`: the window-less run with the client's real boxes,
// over a client folder and a game folder the registry file points to.
#include "app/addon_removal_run.h"
#include "dialog_expectations.h"
#include "engine_beside.h"
#include "install/file_installer.h"
#include "install/game_paths.h"
#include "support/install_support.h"
#include "support/ipc_namespace.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <memory>
#include <wx/log.h>

namespace
{

using zvtest::ExpectBox;
using zvtest::ExpectedBox;
using zvtest::GtestModalHook;

class AddonRemovalRun : public ::testing::Test,
                        public zvtest::InstallFixture,
                        public guitest::EngineBeside
{
  protected:
    void SetUp() override
    {
        zvtest::UseOwnIpcNamespace();
        m_dir.Write("game/machine.cfg",
                    "\"Backgrounds Directory\" Backgrounds\n\"Images Directory\" Images\n");
        m_dir.Write("game/Images/pic.c16", "the game's picture");
        AddSource("pic.c16", "the add-on's picture", 1001);
        AddSource("new.blk", "the add-on's background", 1002);
        const std::string registry =
            "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory=" + m_dir.str() +
            "/client\n[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking "
            "Station\\InstallBlast]\nDirectory=" +
            m_dir.str() + "/game\n";
        setenv("ZORVANI_REGISTRY_FILE", m_dir.Write("registry.ini", registry).c_str(), 1);
        m_before = zvtest::ImageOf(m_dir.path() / "game");

        zvtest::ScriptedPrompts prompts;
        zvtest::CapturedLog log;
        FileInstaller installer(prompts);
        installer.Scan();
        wxArrayString failed;
        ASSERT_TRUE(installer.InstallFiles(failed));
        // The run sets the folders itself, from the registry file.
        g_programDir.clear();
        g_gameDir.clear();
    }
    void TearDown() override
    {
        StopEngine();
        unsetenv("ZORVANI_REGISTRY_FILE");
    }

    // The run sets its own log target and deletes the one it finds.
    int Run(const std::vector<ExpectedBox>& boxes)
    {
        GtestModalHook hook;
        std::vector<std::unique_ptr<ExpectBox>> expectations;
        for (const ExpectedBox& box : boxes)
        {
            expectations.push_back(std::make_unique<ExpectBox>(box));
            hook.AddExpectation(*expectations.back());
        }
        wxLog* before = wxLog::SetActiveTarget(new wxLogStderr);
        int status = RunAddonRemoval();
        delete wxLog::SetActiveTarget(before);
        hook.CheckUnmetExpectations();
        return status;
    }

    zvtest::TreeImage m_before;
};

TEST_F(AddonRemovalRun, AsksThenRemovesAndSaysWhatItDid)
{
    ExpectedBox question{"Remove the Zorvani",
                         "This takes the Zorvani out of Docking Station:\n- 1 files they "
                         "installed are deleted,\n- 1 game files they replaced are put back "
                         "from the backup,\nthen the client forgets what it installed and "
                         "deletes its backup.\nThe client and its own files stay.\nShall I "
                         "remove the Zorvani now?",
                         wxYES_NO | wxCENTRE, wxICON_QUESTION, wxID_YES};
    ExpectedBox report{"Remove the Zorvani",
                       "Removed the Zorvani from the game:\n1 files deleted, 1 originals put "
                       "back.",
                       wxOK | wxCENTRE, wxICON_INFORMATION};
    EXPECT_EQ(Run({question, report}), 0);
    EXPECT_EQ(zvtest::ImageOf(m_dir.path() / "game"), m_before);
    EXPECT_FALSE(ListExists());
}

TEST_F(AddonRemovalRun, RefusesWhileTheGameAnswersTheProbe)
{
    StartEngine();
    const zvtest::TreeImage installed = zvtest::ImageOf(m_dir.path() / "game");
    ExpectedBox running{"DS running?",
                        "It seems that there is an instance of DS running.\nThe Zorvani will "
                        "not be removed until you shutdown the game,\nbecause otherwise it "
                        "might crash.",
                        wxOK | wxCENTRE, wxICON_INFORMATION};
    EXPECT_EQ(Run({running}), 1);
    EXPECT_EQ(zvtest::ImageOf(m_dir.path() / "game"), installed);
    EXPECT_TRUE(ListExists());
}

} // namespace
