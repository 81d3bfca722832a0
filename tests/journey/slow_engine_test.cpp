// The real client beside a stand-in that keeps it waiting, as the game does
// while it loads a world, shows one of its own dialogs or runs a long script:
// the window paints, opens About and exits whatever the engine does, tells the
// player why it waits, sends the same requests as without the wait, and comes
// back when the engine dies under a waiting exchange. Driven by real input on
// a private X server; every wait ends on something seen, the guards only stop
// a broken run.
#include "journey/desktop.h"
#include "journey/main_window.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using journey::Tool;

const char kPlainWorld[] = R"({"world": "Slow Ship", "gameVariables": {"zorvani_assimilated": 0}})";
const char kAssimilatedWorld[] = R"({
  "world": "Slow Ship",
  "gameVariables": {"zorvani_assimilated": 1},
  "creatures": [{"moniker": "001-slow-a1b2c-d3e4f-a5b6c-d7e8f", "name": "Idrel",
                 "age": 144000, "chemicals": {"185": 1.0}, "events": [{"type": 3}]}]
})";
// Longer than any run: an engine that never answers while the test looks.
const char kForever[] = "100000000";

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The request lines of the stand-in's log, without their time.
std::vector<std::string> Requests(const std::string& log)
{
    std::vector<std::string> requests;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        const std::size_t at = line.find(" request ");
        if (at != std::string::npos)
            requests.push_back(line.substr(at + 1));
    }
    return requests;
}

class SlowEngine : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (const auto missing = journey::Desktop::MissingTool())
            GTEST_SKIP() << "needs " << *missing
                         << " on the PATH (scripts/install-deps installs it)";
        std::string why;
        ASSERT_TRUE(m_desktop.Start(why)) << why;
        m_client = m_work.path() / "client";
        m_game = m_work.path() / "game";
        fs::create_directories(m_client / "files");
        fs::create_directories(m_game);
        std::ofstream(m_game / "machine.cfg") << "";
        // The player's record of what is in the game: it must come out of every
        // run byte for byte.
        m_fileList = std::string("\x04\0\0\0\x04\0\0\0\0\0\0\0\0\0\0\0", 16);
        std::ofstream(m_client / "filelist.hxl", std::ios::binary) << m_fileList;
        const fs::path registry = m_work.path() / "registry.ini";
        std::ofstream(registry) << "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory="
                                << m_client.string()
                                << "\n[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking "
                                   "Station\\InstallBlast]\nDirectory="
                                << m_game.string() << "\n";
        m_environment = {m_desktop.DisplayVariable(), "ZORVANI_REGISTRY_FILE=" + registry.string(),
                         "ZORVANI_IPC_NAMESPACE=zvslow-" + std::to_string(getpid()) + "-",
                         "NO_AT_BRIDGE=1"};
    }
    void TearDown() override
    {
        if (m_clientProcess.Running())
            m_clientProcess.Kill();
        if (m_engine.Running())
            m_engine.Kill();
        // The toolkit had nothing to complain about, whatever the engine did.
        const std::string errors = m_clientProcess.Errors();
        EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("Gtk-WARNING"), std::string::npos) << errors;
    }

    void StartEngine(const std::string& world, const std::vector<std::string>& extra = {})
    {
        const fs::path scenario = m_work.path() / "world.json";
        std::ofstream(scenario) << world;
        zvtest::ChildOptions options;
        options.args = {ENGINE_SIM_PATH, "--scenario", scenario.string(),
                        "--fixed-clock", "--log",      m_engineLog.string()};
        options.args.insert(options.args.end(), extra.begin(), extra.end());
        options.environment = m_environment;
        ASSERT_TRUE(m_engine.Start(options));
        ASSERT_TRUE(m_engine.WaitForLine("ready")) << m_engine.Errors();
    }
    std::string Caos(const std::string& text)
    {
        return zvtest::Run({CAOS_PATH, text}, "", m_environment).output;
    }
    void StartClient()
    {
        zvtest::ChildOptions options;
        options.args = {CLIENT_PATH};
        options.environment = m_environment;
        ASSERT_TRUE(m_clientProcess.Start(options));
        m_window = m_desktop.WaitForWindow("Zorvani Client");
        ASSERT_NE(m_window, 0u) << "no main window; the client says: " << m_clientProcess.Errors();
        m_started = Clock::now();
        m_paintTold = false;
    }
    // Waits until the window's picture shows what is wanted.
    bool WaitForPicture(const std::function<bool(const journey::Picture&)>& wanted)
    {
        for (const auto guard = Clock::now() + std::chrono::minutes(2); Clock::now() < guard;)
        {
            const journey::Picture p = m_desktop.Grab(m_window);
            if (!p.Empty() && wanted(p))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Waits until the client's log file holds the text.
    bool WaitForLogLine(const std::string& text)
    {
        for (const auto guard = Clock::now() + std::chrono::minutes(2); Clock::now() < guard;)
        {
            if (ReadFile(m_client / "zorvani.log").find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // About opens on F1 and closes with its Ok: the window answers its player.
    void AboutOpensAndCloses()
    {
        ASSERT_TRUE(m_desktop.Key(m_window, "F1"));
        const unsigned long about = m_desktop.WaitForWindow("About");
        ASSERT_NE(about, 0u) << "About did not open";
        // Drawn once its banner and texts are there; Ok stands centred at its foot.
        journey::Picture shown;
        for (const auto guard = Clock::now() + std::chrono::minutes(2); Clock::now() < guard;)
        {
            shown = m_desktop.Grab(about);
            if (!shown.Empty() && shown.InkBox({0, 0, shown.Width(), shown.Height() / 2}))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_FALSE(shown.Empty()) << "About cannot be seen";
        ASSERT_TRUE(m_desktop.Click(about, shown.Width() / 2, shown.Height() - 22));
        EXPECT_TRUE(m_desktop.WaitUntilGone(about)) << "About did not close";
    }
    // Learns the toolbar from a picture in which it is drawn; the first time
    // after a start, says how long after the window was mapped that was.
    void ToolbarDrawn()
    {
        ASSERT_TRUE(
            WaitForPicture([&](const journey::Picture& p) { return m_view.LearnToolbar(p); }))
            << "the window never showed its toolbar";
        if (!m_paintTold)
            std::cout << "the window showed its toolbar " << Seconds(m_started)
                      << " s after it was mapped" << std::endl;
        m_paintTold = true;
    }
    // Ctrl+Q ends the process cleanly; how long it took is printed.
    void ExitByKey(const std::string& engine)
    {
        const auto asked = Clock::now();
        ASSERT_TRUE(m_desktop.Key(m_window, "ctrl+q"));
        const int status = m_clientProcess.WaitFor(120000);
        std::cout << "exit while the engine " << engine << ": the process ended " << Seconds(asked)
                  << " s after Ctrl+Q" << std::endl;
        EXPECT_EQ(status, 0) << "the client did not end cleanly";
    }
    static double Seconds(Clock::time_point since)
    {
        return std::chrono::duration<double>(Clock::now() - since).count();
    }

    journey::Desktop m_desktop;
    journey::MainWindowView m_view;
    zvtest::TempDir m_work;
    fs::path m_client, m_game;
    fs::path m_engineLog = m_work.path() / "engine.log";
    std::string m_fileList;
    std::vector<std::string> m_environment;
    zvtest::ChildProcess m_engine;
    zvtest::ChildProcess m_clientProcess;
    unsigned long m_window = 0;
    Clock::time_point m_started;
    bool m_paintTold = false;
};

TEST_F(SlowEngine, AnEngineThatNeverAnswersLeavesTheWindowAliveAndExitWorks)
{
    StartEngine(kPlainWorld, {"--reply-delay", kForever});
    StartClient();
    // The window paints although its first exchange never ends: the stand-in
    // logs a request only once it has answered it.
    ToolbarDrawn();
    EXPECT_TRUE(Requests(ReadFile(m_engineLog)).empty()) << "the engine answered after all";
    ASSERT_TRUE(WaitForLogLine("Docking Station has not answered for two seconds: waiting for it"));
    AboutOpensAndCloses();

    // Exit while the poll still waits on the engine.
    ExitByKey("never answers");
    EXPECT_TRUE(m_engine.Running());
    EXPECT_TRUE(Requests(ReadFile(m_engineLog)).empty()) << "the engine answered after all";
    EXPECT_EQ(ReadFile(m_client / "filelist.hxl"), m_fileList);
}

TEST_F(SlowEngine, AWaitingEngineGetsTheSameRequests)
{
    // Without a wait first: the requests of the first polls.
    StartEngine(kAssimilatedWorld);
    StartClient();
    ToolbarDrawn();
    for (const auto guard = Clock::now() + std::chrono::minutes(2);
         Requests(ReadFile(m_engineLog)).size() < 8 && Clock::now() < guard;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::string> direct = Requests(ReadFile(m_engineLog));
    ASSERT_GE(direct.size(), 8u);
    direct.resize(8);
    m_clientProcess.Terminate();
    m_clientProcess.Wait();
    Caos("zvsim quit");
    m_engine.Wait();

    // Every reply two seconds late.
    fs::remove(m_engineLog);
    StartEngine(kAssimilatedWorld, {"--reply-delay", "2000"});
    StartClient();
    ToolbarDrawn();
    AboutOpensAndCloses();
    for (const auto guard = Clock::now() + std::chrono::minutes(3);
         Requests(ReadFile(m_engineLog)).size() < 8 && Clock::now() < guard;)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::string> late = Requests(ReadFile(m_engineLog));
    ASSERT_GE(late.size(), 8u);
    late.resize(8);
    EXPECT_EQ(late, direct);
    ExitByKey("answers 2 s late");
}

TEST_F(SlowEngine, EngineKilledUnderAWaitingExchangeLeavesTheWindowAsWithNoGame)
{
    StartEngine(kPlainWorld);
    StartClient();
    ToolbarDrawn();
    ASSERT_TRUE(
        WaitForPicture([&](const journey::Picture& p) { return !m_view.Lit(p, Tool::Start); }))
        << "Start Docking Station stayed lit beside a running engine";
    ASSERT_TRUE(
        WaitForPicture([&](const journey::Picture& p) { return m_view.Lit(p, Tool::Assimilate); }))
        << "the plain ship was never offered for assimilation";
    // From the next request on, the engine holds every reply.
    ASSERT_EQ(Caos("zvsim fault \"delay\" " + std::string(kForever)), "");
    ASSERT_TRUE(WaitForLogLine("Docking Station has not answered for two seconds: waiting for it"));
    EXPECT_TRUE(
        WaitForPicture([&](const journey::Picture& p)
                       { return !m_view.Lit(p, Tool::Assimilate) && m_view.Lit(p, Tool::About); }))
        << "Assimilate stayed lit while the link waited";

    m_engine.Kill();
    m_engine.Wait();
    EXPECT_TRUE(WaitForLogLine("Docking Station went away after "));
    // The next polls find no game: Start Docking Station is offered again, and
    // no box asks the player anything.
    EXPECT_TRUE(
        WaitForPicture([&](const journey::Picture& p)
                       { return m_view.Lit(p, Tool::Start) && !m_view.Lit(p, Tool::Assimilate); }));
    for (const char* box : {"Connection error", "Failed", "Update error", "Resistance detected"})
        EXPECT_TRUE(m_desktop.Windows(box).empty()) << box;

    // A window made very narrow and wide again gives the toolkit nothing to complain about.
    ASSERT_TRUE(m_desktop.Resize(m_window, 120, 120));
    ASSERT_TRUE(m_desktop.Resize(m_window, 700, 500));
    ToolbarDrawn();
    ExitByKey("is gone");
    EXPECT_EQ(ReadFile(m_client / "filelist.hxl"), m_fileList);
}

} // namespace
