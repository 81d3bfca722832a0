// Connect, Disconnect, Exit and Start Docking Station on the real window.
#include "window_fixture.h"

#include "app/tool_keys.h"

#include "game/caos_connection.h"
#include "install/file_installer.h"
#include "install/game_paths.h"
#include "platform/engine_ipc.h"
#include "platform/little_endian.h"
#include "platform/shared_block.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <wx/app.h>
#include <wx/weakref.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char kNoTip[] = "No (valid) drone selected";

class Commands : public guitest::WindowFixture
{
  protected:
    // Connected to an assimilated world whose one script file is not yet in it.
    void ConnectedToAssimilatedWorld()
    {
        StartEngine(guitest::kAssimilatedWorld);
        m_frame->m_installer->m_scriptFiles.Add("zorvani.cos");
        m_frame->m_installer->m_worldLists.emplace_back();
        Poll();
        ASSERT_EQ(Rows().size(), 3u);
    }
};

TEST_F(Commands, DisconnectThenConnect)
{
    ConnectedToAssimilatedWorld();
    Select(0);
    ASSERT_TRUE(On(ID_CHECK_DRONE));

    Command(ID_DISCONNECT);
    EXPECT_FALSE(m_frame->m_pollTimer.IsRunning());
    EXPECT_TRUE(On(ID_CONNECT));
    for (int id : {ID_DISCONNECT, ID_ASSIMILATE, ID_CLEAN, ID_UPDATE, ID_CHECK_DRONE})
        EXPECT_FALSE(On(id)) << id;
    EXPECT_EQ(Tip(ID_CHECK_DRONE), kNoTip);
    EXPECT_EQ(Count(Log(), "Disconnected from Docking Station"), 1u);
    // What the last poll showed stays.
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Status()[0], "Cube Ship");
    Command(ID_DISCONNECT);
    EXPECT_EQ(Count(Log(), "Disconnected from Docking Station"), 1u) << "already disconnected";

    // Choosing a living drone while disconnected names it but cannot check it.
    Select(0);
    EXPECT_EQ(Tip(ID_CHECK_DRONE), "Check 'Seven' for the virus");
    EXPECT_FALSE(On(ID_CHECK_DRONE));

    Command(ID_CONNECT);
    EXPECT_FALSE(On(ID_CONNECT));
    EXPECT_TRUE(On(ID_DISCONNECT));
    EXPECT_FALSE(On(ID_ASSIMILATE));
    EXPECT_TRUE(On(ID_CLEAN));
    EXPECT_TRUE(On(ID_UPDATE)) << "the script file has not been injected into this world";
    EXPECT_TRUE(On(ID_CHECK_DRONE));
    EXPECT_EQ(Tip(ID_CHECK_DRONE), "Check 'Seven' for the virus");
    EXPECT_EQ(Count(Log(), "Connected to Docking Station"), 1u);
    EXPECT_TRUE(m_frame->m_pollTimer.IsRunning());
    EXPECT_EQ(m_frame->m_pollTimer.GetInterval(), 1);
    EXPECT_FALSE(m_frame->m_pollTimer.IsOneShot());
    Command(ID_CONNECT);
    EXPECT_EQ(Count(Log(), "Connected to Docking Station"), 1u) << "already connected";
}

TEST_F(Commands, ConnectWithANamelessDroneShowsNothingBetweenTheQuotes)
{
    ConnectedToAssimilatedWorld();
    Select(1);
    ASSERT_EQ(Tip(ID_CHECK_DRONE), "Check '002-bbb' for the virus");
    Command(ID_DISCONNECT);
    Command(ID_CONNECT);
    EXPECT_EQ(Tip(ID_CHECK_DRONE), "Check '' for the virus");
    EXPECT_TRUE(On(ID_CHECK_DRONE));
}

TEST_F(Commands, ConnectToAWorldNotAssimilatedOrToNoEngine)
{
    StartEngine(guitest::kPlainWorld);
    Command(ID_DISCONNECT);
    Command(ID_CONNECT);
    EXPECT_TRUE(On(ID_ASSIMILATE));
    EXPECT_FALSE(On(ID_CLEAN));
    EXPECT_FALSE(On(ID_UPDATE));
    EXPECT_FALSE(On(ID_CHECK_DRONE));
    EXPECT_EQ(Tip(ID_CHECK_DRONE), kNoTip);

    // Without an engine only Connect and Disconnect change.
    StopEngine();
    Command(ID_DISCONNECT);
    m_frame->m_toolBar->EnableTool(ID_CLEAN, true);
    m_frame->m_toolBar->SetToolShortHelp(ID_CHECK_DRONE, "kept (Ctrl+I)");
    Command(ID_CONNECT);
    EXPECT_FALSE(On(ID_CONNECT));
    EXPECT_TRUE(On(ID_DISCONNECT));
    EXPECT_FALSE(On(ID_ASSIMILATE));
    EXPECT_TRUE(On(ID_CLEAN));
    EXPECT_EQ(Tip(ID_CHECK_DRONE), "kept");
    EXPECT_EQ(Count(Log(), "Connected to Docking Station"), 2u);
}

// --- Exit --------------------------------------------------------------------

class ExitCommand : public Commands, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ExitCommand, DeletesTheTemporaryListWhenThereIsOneAndCloses)
{
    const bool tempLeft = GetParam();
    const fs::path list = m_dirs.Write("client/filelist.hxl", "list");
    const fs::path temp = m_dirs.path() / "client" / "filelist.tmp";
    if (tempLeft)
        m_dirs.Write("client/filelist.tmp", "half a list");
    wxWeakRef<MainFrame> frame(m_frame);

    Command(wxID_CLOSE);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(m_frame->m_pollTimer.IsRunning());
    EXPECT_FALSE(m_frame->IsEnabled());
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::exists(list));
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(frame) << "the window is gone";
    m_frame = nullptr;
}

INSTANTIATE_TEST_SUITE_P(TemporaryList, ExitCommand, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Left" : "None"; });

TEST_F(Commands, CloseBoxLeavesTheTemporaryList)
{
    const fs::path temp = m_dirs.Write("client/filelist.tmp", "half a list");
    wxWeakRef<MainFrame> frame(m_frame);
    m_frame->Close();
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(frame);
    m_frame = nullptr;
    EXPECT_TRUE(fs::exists(temp));
}

// --- Start Docking Station ------------------------------------------------------

wxString FailedText(const std::string& game)
{
    return "Could not start DockingStation. Tried:\n\"" + game + "/engine.exe\" Docking Station";
}

TEST_F(Commands, StartWithoutEngineProgramShowsTheTriedCommandAndPollingResumes)
{
    const std::string game = g_gameDir.ToStdString();
    ASSERT_FALSE(fs::exists(game + "/engine.exe"));
    ASSERT_TRUE(m_frame->m_pollTimer.IsRunning());
    guitest::ExpectOneBox({"Failed", FailedText(game), wxOK | wxCENTRE, wxICON_INFORMATION},
                          [&] { Command(ID_START_GAME); });
    EXPECT_TRUE(m_frame->m_pollTimer.IsRunning());
    EXPECT_EQ(m_frame->m_pollTimer.GetInterval(), 1);
    // The log says why, as the library does where it can tell.
    const std::string command = "\"" + game + "/engine.exe\" Docking Station";
    EXPECT_EQ(Count(Log(), "Execution of command '" + command + "' failed: no such file"), 1u)
        << Log();

    // A file that cannot run fails the same way; a stopped poll stays stopped.
    m_dirs.Write("game/engine.exe", "not a program");
    Command(ID_DISCONNECT);
    guitest::ExpectOneBox({"Failed", FailedText(game), wxOK | wxCENTRE, wxICON_INFORMATION},
                          [&] { Command(ID_START_GAME); });
    EXPECT_FALSE(m_frame->m_pollTimer.IsRunning());
    EXPECT_EQ(Count(Log(), "Execution of command '" + command +
                               "' failed: the file is not a program that can run"),
              1u)
        << Log();
}

// Waits until the path exists; the guard only stops a broken test.
bool AppearsSoon(const fs::path& path)
{
    for (auto until = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < until;)
    {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST_F(Commands, DemoEngineProgramStartsTheStandInAndTheNextPollSeesIt)
{
    const fs::path engine = m_dirs.path() / "game" / "engine.exe";
    fs::copy_file(fs::path(ZORVANI_SOURCE_DIR) / "demo" / "game" / "engine.exe", engine);
    m_dirs.Write("game/world.json", guitest::kPlainWorld);
    setenv("ZORVANI_ENGINE_SIM", ENGINE_SIM_PATH, 1);
    Poll();
    ASSERT_TRUE(On(ID_START_GAME));

    guitest::ExpectNoBox([&] { Command(ID_START_GAME); });
    EXPECT_TRUE(m_frame->m_pollTimer.IsRunning());
    EXPECT_EQ(m_frame->m_pollTimer.GetInterval(), 1);

    // The stand-in writes its log once it runs; then wait for its first answer.
    ASSERT_TRUE(AppearsSoon(m_dirs.path() / "game" / "engine.log"));
    CaosConnection probe(kGameName);
    wxString reply;
    for (auto until = std::chrono::steady_clock::now() + 60s;
         !probe.Execute("outv 1", reply) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(reply, "1") << "the stand-in never answered";

    Poll();
    EXPECT_FALSE(On(ID_START_GAME));
    EXPECT_EQ(Status()[0], "Plain Ship");

    // The engine's process id is in its block; end it as the user would.
    pid_t pid = 0;
    {
        const zv::ipc::ObjectPtr mapping =
            zv::ipc::OpenNamedMapping(zv::block::NamesFor(kGameName).mapping);
        ASSERT_TRUE(mapping);
        std::size_t size = 0;
        const zv::ipc::ViewPtr view = zv::ipc::MapView(mapping.get(), &size);
        ASSERT_TRUE(view);
        pid = static_cast<pid_t>(zv::ReadLE32(view.get() + zv::block::kPidOffset));
    }
    probe.Disconnect();
    m_frame->m_gameLink->GetConnection()->Disconnect();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    for (auto until = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < until;)
    {
        if (waitpid(pid, nullptr, WNOHANG) != 0)
            break;
        std::this_thread::sleep_for(10ms);
    }
    unsetenv("ZORVANI_ENGINE_SIM");
}

// The game folder's path holds blanks, quotes and a ";": the right program
// starts with the one argument, and nothing is handed to a shell.
TEST_F(Commands, GameFolderPathIsNeverInterpreted)
{
    const std::string folder = "game \"one\"; touch INJECTED; echo \"two";
    const fs::path engine =
        m_dirs.Write(folder + "/engine.exe",
                     "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/started.tmp\"\n"
                     "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started\"\n");
    fs::permissions(engine, fs::perms::owner_all);
    g_gameDir = wxString::FromUTF8((m_dirs.path() / folder).string());

    guitest::ExpectNoBox([&] { Command(ID_START_GAME); });
    const fs::path started = m_dirs.path() / folder / "started";
    ASSERT_TRUE(AppearsSoon(started));
    EXPECT_EQ(zvtest::TempDir::Read(started), engine.string() + "\nDocking Station\n");
    EXPECT_FALSE(fs::exists("INJECTED"));
    EXPECT_FALSE(fs::exists(m_dirs.path() / "INJECTED"));
    EXPECT_FALSE(fs::exists(m_dirs.path() / folder / "INJECTED"));
}

// --- keys -----------------------------------------------------------------------

TEST_F(Commands, KeysReachTheirToolsOnlyWhileTheyAreLit)
{
    struct KeyCase
    {
        bool ctrl;
        int key;
        int command;
        int tool;
    };
    const KeyCase keys[] = {{true, 'Q', ID_KEY_EXIT, wxID_CLOSE},
                            {false, WXK_F1, ID_KEY_ABOUT, wxID_ABOUT},
                            {true, 'I', ID_KEY_CHECK_DRONE, ID_CHECK_DRONE},
                            {true, 'A', ID_KEY_ASSIMILATE, ID_ASSIMILATE},
                            {true, 'U', ID_KEY_UPDATE, ID_UPDATE},
                            {true, 'L', ID_KEY_CLEAN, ID_CLEAN}};
    for (const KeyCase& k : keys)
    {
        wxKeyEvent press(wxEVT_KEY_DOWN);
        press.m_keyCode = k.key;
        press.m_controlDown = k.ctrl;
        EXPECT_EQ(m_frame->GetAcceleratorTable()->GetCommand(press), k.command) << k.key;
        EXPECT_EQ(ToolOfKeyCommand(k.command), k.tool);
    }
    // Tooltips name the keys.
    EXPECT_EQ(m_frame->m_toolBar->GetToolShortHelp(wxID_ABOUT), "About (F1)");
    EXPECT_EQ(m_frame->m_toolBar->GetToolShortHelp(wxID_CLOSE), "Exit (Ctrl+Q)");

    // A plain world lights Assimilate; Clean sweep stays dimmed and its key does
    // nothing: no box, no request.
    StartEngine(guitest::kPlainWorld);
    Poll();
    ASSERT_TRUE(On(ID_ASSIMILATE));
    ASSERT_FALSE(On(ID_CLEAN));
    const std::size_t before = RequestCount();
    guitest::ExpectNoBox([&] { Command(ID_KEY_CLEAN); });
    EXPECT_EQ(RequestCount(), before) << "a dimmed tool's key talked to the engine";

    // A lit tool's key does what the tool does (without a file list the world
    // cannot be recorded, so the box is the failure's).
    guitest::ExpectOneBox({"Resistance detected",
                           "Failed to assimilate this ship! Before you try again clean sweep the "
                           "ship from the Zorvani.",
                           wxOK | wxCENTRE, wxICON_EXCLAMATION},
                          [&] { Command(ID_KEY_ASSIMILATE); });
    EXPECT_EQ(RequestsOf(" setv game \"zorvani_assimilated\" 1 "), 1u);
}

} // namespace
