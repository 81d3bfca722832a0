// The main window over a client folder with the add-on's files and a game folder,
// both named by the registry file, beside an engine stand-in in this process.
// Handlers are driven directly; boxes are answered and checked through wxTEST_DIALOG.
#pragma once

#include "app/ids.h"
#include "app/main_frame.h"
#include "dialog_expectations.h"
#include "game/game_link.h"
#include "install/file_installer.h"
#include "support/install_support.h"
#include "support/ipc_namespace.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace guitest
{

// Runs code and checks that it shows exactly these boxes, in this order.
template <typename F>
void ExpectBoxes(const std::vector<zvtest::ExpectedBox>& expectedBoxes, F&& code)
{
    zvtest::GtestModalHook hook;
    std::vector<std::unique_ptr<zvtest::ExpectBox>> boxes;
    for (const zvtest::ExpectedBox& expected : expectedBoxes)
    {
        boxes.push_back(std::make_unique<zvtest::ExpectBox>(expected));
        hook.AddExpectation(*boxes.back());
    }
    code();
    hook.CheckUnmetExpectations();
}

class ScriptsWindowTest : public ::testing::Test, public zvtest::InstallFixture, public WindowDriver
{
  protected:
    void SetUp() override
    {
        zvtest::UseOwnIpcNamespace();
        m_dir.Write("game/machine.cfg", "\"Catalogue Directory\" \"Catalogue\"\n"
                                        "\"Images Directory\" \"Images\"\n"
                                        "\"Sounds Directory\" \"Sounds\"\n");
        UseRegistryFile(m_dir, RegistryText(Client("").parent_path().string(),
                                            Game("").parent_path().string()));
        OpenWindow();
    }
    void TearDown() override
    {
        CloseWindow();
        StopEngine();
        unsetenv("ZORVANI_REGISTRY_FILE");
    }

    FileInstaller& Installer() { return *m_frame->m_installer; }
    wxTimer& Timer() { return m_frame->m_pollTimer; }

    // A check for a box: the poll must not run while it is on the screen.
    std::function<void()> PollStopped()
    {
        return [this] { EXPECT_FALSE(Timer().IsRunning()) << "the poll runs under the box"; };
    }
    // The poll restarted for an immediate tick, which then sets the normal pace.
    void ExpectPollAtOnce()
    {
        EXPECT_TRUE(Timer().IsRunning());
        EXPECT_EQ(Timer().GetInterval(), 1);
        EXPECT_FALSE(Timer().IsOneShot());
    }
};

} // namespace guitest
