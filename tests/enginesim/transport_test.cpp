// The stand-in's faults as the client sees them: a CaosConnection against the
// engine in-process, or against the engine-sim program where the engine's
// process must really end.
#include "enginesim_support.h"

#include "enginesim/server.h"
#include "game/caos_connection.h"
#include "platform/text_bytes.h"
#include "support/child_process.h"
#include "support/environment.h"
#include "support/temp_dir.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <wx/arrstr.h>


using enginesim::Engine;
using enginesim::Faults;
using enginesim::Server;
using Clock = std::chrono::steady_clock;

namespace
{

std::string UniqueGame()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("ES ") + info->test_suite_name() + " " + info->name();
}

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class InProcess : public ::testing::Test
{
protected:
    void Serve(Faults faults = {}, std::uint32_t capacity = 65536)
    {
        m_server = std::make_unique<Server>(UniqueGame(), capacity, faults);
        ASSERT_TRUE(m_server->Open());
        m_engine.AttachServer(m_server.get());
        m_server->Start(m_engine.AsHandler());
        m_conn = std::make_unique<CaosConnection>(wxString(UniqueGame()));
    }
    void TearDown() override
    {
        m_conn.reset();
        if (m_server)
            m_server->Close();
        m_engine.AttachServer(nullptr);
    }
    bool Exec(const std::string& caos, std::string& reply)
    {
        wxString r;
        bool ok = m_conn->Execute(zv::FromBytes(caos), r);
        reply = zv::ToBytes(r);
        return ok;
    }

    Engine m_engine;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<CaosConnection> m_conn;
};

TEST_F(InProcess, RepliesAndErrorRepliesArriveAsText)
{
    Serve();
    std::string reply;
    ASSERT_TRUE(Exec("outs wnam", reply));
    EXPECT_EQ(reply, "Startup");
    ASSERT_TRUE(Exec("scrp 1 2 3 4\n outv 1 ", reply));
    EXPECT_EQ(reply, "OK");
    ASSERT_TRUE(Exec("frob", reply));
    EXPECT_EQ(reply, "Unknown command \"frob\" at word 1");
    // The error flag at offset 8 is set for an error and cleared again after.
    EXPECT_EQ(enginesim::ReadField(m_server->block(), enginesim::kErrorOffset), 1u);
    ASSERT_TRUE(Exec("zvsim scrl", reply));
    EXPECT_EQ(reply, "1 2 3 4\n");
    EXPECT_EQ(enginesim::ReadField(m_server->block(), enginesim::kErrorOffset), 0u);
}

TEST_F(InProcess, MonikerFromTheDroneReportGoesBackAsTheSameBytes)
{
    estest::Load(m_engine, R"({"world": "Ship", "creatures": [
        {"moniker": "m\u00e9-\u20ac", "name": "\u00c6rin", "age": 10, "chemicals": {"185": 1, "215": 0.5}}]})");
    Serve();
    wxString report;
    ASSERT_TRUE(m_conn->Execute(zv::FromBytes(estest::kDroneQuery), report));
    wxArrayString fields = wxSplit(report, ';', '\0');
    ASSERT_GE(fields.size(), 5u);
    wxString moniker = fields[4];
    EXPECT_EQ(zv::ToBytes(moniker), "m\xE9-\x80");
    EXPECT_EQ(zv::ToBytes(fields[0]), "\xC6rin");
    wxString reply;
    ASSERT_TRUE(m_conn->Execute(zv::FromBytes(zv::caos::VirusTest(zv::ToBytes(moniker))), reply));
    EXPECT_EQ(reply, "1");
}

TEST_F(InProcess, ReplyDelayIsWaitedOut)
{
    Faults f;
    f.replyDelayMs = 300;
    Serve(f);
    std::string reply;
    auto start = Clock::now();
    ASSERT_TRUE(Exec("outv 1", reply));
    EXPECT_GE(MsSince(start), 290);
    EXPECT_EQ(reply, "1");
}

TEST_F(InProcess, MutexHeldTooLongFailsTheRequestThenFreesAgain)
{
    Serve();
    std::string reply;
    m_server->HoldMutexFor(900);
    auto start = Clock::now();
    EXPECT_FALSE(Exec("outv 1", reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_GE(MsSince(start), 450);
    EXPECT_LT(MsSince(start), 890);
    // The next request waits up to 500 ms and gets the mutex once it is given back.
    EXPECT_TRUE(Exec("outv 1", reply));
    EXPECT_EQ(reply, "1");
}

TEST_F(InProcess, MutexHeldOnCommand)
{
    Serve();
    std::string reply;
    ASSERT_TRUE(Exec("zvsim fault \"hold\" 1000", reply));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(Exec("outv 1", reply));
}

TEST_F(InProcess, WrongMagicRefusesEveryRequest)
{
    Faults f;
    f.wrongMagic = true;
    Serve(f);
    std::string reply;
    EXPECT_FALSE(Exec("outv 1", reply));
}

TEST_F(InProcess, WrongMagicOnCommandTakesEffectAfterTheReply)
{
    Serve();
    std::string reply;
    ASSERT_TRUE(Exec("zvsim fault \"magic\" 1 outv 7", reply));
    EXPECT_EQ(reply, "7");
    EXPECT_FALSE(Exec("outv 1", reply));
}

TEST_F(InProcess, SmallDataAreaTakesExactlyWhatFits)
{
    Serve({}, 32);
    std::string reply;
    const std::string fits = "outs \"" + std::string(16, 'x') + "\""; // 23 bytes + 9 = 32
    ASSERT_EQ(fits.size(), 23u);
    EXPECT_TRUE(Exec(fits, reply));
    EXPECT_EQ(reply, std::string(16, 'x'));
    EXPECT_FALSE(Exec(fits + " ", reply));
    // A reply longer than the area is cut so that it still ends in a NUL.
    EXPECT_TRUE(Exec("reps 40 outs \"y\" repe", reply));
    EXPECT_EQ(reply, std::string(31, 'y'));
}

// The view ends on a page boundary (Windows maps whole pages), so the text
// that overruns it also overruns what the client could map.
TEST_F(InProcess, ClaimedCapacityBeyondTheMappingIsNotBelieved)
{
    Faults f;
    f.claimedCapacity = 1 << 20;
    Serve(f, 4096 - 24);
    std::string reply;
    EXPECT_FALSE(Exec("outs \"" + std::string(4200, 'x') + "\"", reply));
    EXPECT_TRUE(Exec("outv 1", reply));
}

TEST_F(InProcess, SecondEngineUnderTheSameNameIsRefused)
{
    Serve();
    Server second(UniqueGame(), 4096);
    EXPECT_FALSE(second.Open());
    EXPECT_TRUE(second.NameTaken());
    // The first engine still has every request.
    std::string reply;
    ASSERT_TRUE(Exec("outv 5", reply));
    EXPECT_EQ(reply, "5");
    // Once it is gone the name is free again.
    m_conn.reset();
    m_server->Close();
    EXPECT_TRUE(second.Open());
    EXPECT_FALSE(second.NameTaken());
}

TEST_F(InProcess, NamespaceKeepsEnginesApart)
{
    zvtest::ScopedEnvironment ns("ZORVANI_IPC_NAMESPACE", "zvns-a-");
    Serve();
    std::string reply;
    ASSERT_TRUE(Exec("outv 1", reply));
    m_conn->Disconnect();
    {
        zvtest::ScopedEnvironment other("ZORVANI_IPC_NAMESPACE", "zvns-b-");
        EXPECT_FALSE(Exec("outv 1", reply));
        // The same name in another namespace is free.
        Server elsewhere(UniqueGame(), 4096);
        EXPECT_TRUE(elsewhere.Open());
    }
    EXPECT_TRUE(Exec("outv 1", reply));
}

TEST_F(InProcess, ReplyWithoutNulIsAFailedExchange)
{
    Faults f;
    f.replyWithoutNul = true;
    Serve(f, 256);
    std::string reply;
    EXPECT_FALSE(Exec("outs wnam", reply));
    EXPECT_TRUE(reply.empty());
}

// An engine that died leaves its objects behind, as a crashed engine does;
// creating them afresh and closing them removes them.
void RemoveLeftovers()
{
    Server cleaner(UniqueGame(), 64);
    EXPECT_TRUE(cleaner.Open());
    cleaner.Close();
}

// The engine-sim program as a child process, started up to its "ready" line,
// logging into a folder of its own.
class Child
{
public:
    bool Start(const std::vector<std::string>& args)
    {
        zvtest::ChildOptions options;
        options.args = {ENGINE_SIM_PATH, "--log", LogPath()};
        options.args.insert(options.args.end(), args.begin(), args.end());
        return m_process.Start(options) && m_process.WaitForLine("ready");
    }
    // The exit status once the child has ended, -1 if it did not end within ms.
    int WaitExit(int ms) { return m_process.WaitFor(ms); }
    void Terminate() { m_process.Terminate(); }
    std::string LogPath() const { return (m_dir.path() / "engine.log").string(); }
    std::string Log() const { return zvtest::TempDir::Read(LogPath()); }

private:
    zvtest::TempDir m_dir;
    zvtest::ChildProcess m_process;
};

// Only a guard against a child that hangs; Wine starts and ends programs slowly.
constexpr int kExitGuardMs = 30000;

TEST(ChildProcess, ExitWhileARequestWaits)
{
    Child child;
    ASSERT_TRUE(child.Start({"--game", UniqueGame(), "--exit-while-waiting"}));
    CaosConnection conn(UniqueGame());
    wxString reply;
    auto start = Clock::now();
    EXPECT_FALSE(conn.Execute("outv 1", reply));
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_EQ(child.WaitExit(kExitGuardMs), 3);
    RemoveLeftovers();
}

TEST(ChildProcess, ExitOnCommandAfterAnsweredRequests)
{
    Child child;
    ASSERT_TRUE(child.Start({"--game", UniqueGame()}));
    CaosConnection conn(UniqueGame());
    wxString reply;
    ASSERT_TRUE(conn.Execute("zvsim fault \"exit\" 1", reply));
    EXPECT_FALSE(conn.Execute("outv 1", reply));
    EXPECT_EQ(child.WaitExit(kExitGuardMs), 3);
    RemoveLeftovers();
}

TEST(ChildProcess, SecondProgramUnderTheSameNameIsRefused)
{
    Child first;
    ASSERT_TRUE(first.Start({"--game", UniqueGame()}));
    zvtest::RunResult second = zvtest::Run({ENGINE_SIM_PATH, "--game", UniqueGame()});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.output, "") << "the refused engine must not say ready";
    EXPECT_NE(second.errors.find("another engine is already running as \"" + UniqueGame() + "\""),
              std::string::npos)
        << second.errors;
    CaosConnection conn(UniqueGame());
    wxString reply;
    EXPECT_TRUE(conn.Execute("outv 2", reply));
    EXPECT_EQ(reply, "2");
}

// How the program is asked to stop: "zvsim quit" everywhere, SIGTERM where
// there is such a thing.
enum class Stop
{
    QuitCommand,
    Sigterm
};

class StoppedChild : public ::testing::TestWithParam<Stop>
{
};

TEST_P(StoppedChild, DemoWorldServedAndLoggedThenObjectsGo)
{
#ifdef _WIN32
    if (GetParam() == Stop::Sigterm)
        GTEST_SKIP() << "Windows has no SIGTERM";
#endif
    Child child;
    ASSERT_TRUE(child.Start({"--game", UniqueGame(), "--scenario", DEMO_WORLD_PATH, "--fixed-clock",
                             "--capacity", "4096"}));
    CaosConnection conn(UniqueGame());
    wxString reply;
    ASSERT_TRUE(conn.Execute("outs wnam", reply));
    EXPECT_EQ(reply, "Zorvani Demo Ship");
    ASSERT_TRUE(conn.Execute(zv::FromBytes(estest::kDroneQuery), reply));
    EXPECT_TRUE(reply.StartsWith("Seven of Nine;144000;72000;3:4;001-zorv-"));
    EXPECT_TRUE(reply.EndsWith("Zorvani Demo Ship;3;2;"));
    ASSERT_TRUE(conn.Execute("bogus", reply));

    if (GetParam() == Stop::QuitCommand)
    {
        // The quit request itself is answered before the program goes.
        reply = "stale";
        EXPECT_TRUE(conn.Execute("zvsim quit", reply));
        EXPECT_EQ(reply, "");
    }
    conn.Disconnect();
    if (GetParam() == Stop::Sigterm)
        child.Terminate();
    EXPECT_EQ(child.WaitExit(kExitGuardMs), 0);
    EXPECT_FALSE(conn.Connect());

    const std::string text = child.Log();
    EXPECT_NE(text.find("request command form, length 18: \"outs wnam\""), std::string::npos) << text;
    EXPECT_NE(text.find("reply ok: \"Zorvani Demo Ship\""), std::string::npos);
    EXPECT_NE(text.find("reply ERROR: \"Unknown command \\\"bogus\\\" at word 1\""), std::string::npos);
    EXPECT_NE(text.find("engine-sim stopped"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedChild, ::testing::Values(Stop::QuitCommand, Stop::Sigterm),
                         [](const auto& info) { return info.param == Stop::QuitCommand ? "quit" : "sigterm"; });

TEST(InProcessQuit, WithoutAProgramTheCommandIsAnError)
{
    Engine engine;
    enginesim::Reply r = engine.Execute(std::string("zvsim quit"));
    EXPECT_TRUE(r.error);
    bool asked = false;
    engine.SetQuitHandler([&] { asked = true; });
    r = engine.Execute(std::string("zvsim quit"));
    EXPECT_FALSE(r.error) << r.text;
    EXPECT_TRUE(asked);
}

} // namespace
