// The stand-in's faults as the client sees them: a CaosConnection against the
// engine in-process, or against the engine-sim program where the engine's
// process must really end.
#include "enginesim_support.h"

#include "enginesim/server.h"
#include "game/caos_connection.h"
#include "platform/text_bytes.h"
#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <wx/arrstr.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
    ASSERT_TRUE(m_conn->Execute("targ mtoc \"" + moniker + "\" doif chem 215 gt 0 outv 1 else outv 0 endi", reply));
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

TEST_F(InProcess, ClaimedCapacityBeyondTheMappingIsNotBelieved)
{
    Faults f;
    f.claimedCapacity = 1 << 20;
    Serve(f, 64);
    std::string reply;
    EXPECT_FALSE(Exec("outs \"" + std::string(200, 'x') + "\"", reply));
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

// The engine-sim program as a child process, stdout read up to its "ready" line.
class Child
{
public:
    bool Start(const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> all = {ENGINE_SIM_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&m_pid, ENGINE_SIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0)
        {
            close(fds[0]);
            return false;
        }
        std::string line;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fds[0]);
        return line == "ready";
    }
    // The exit status once the child has ended, -1 if it did not end within ms.
    int WaitExit(int ms)
    {
        for (int waited = 0; waited < ms; waited += 10)
        {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    void Signal(int sig)
    {
        if (m_pid > 0)
            kill(m_pid, sig);
    }
    ~Child()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = 0;
};

TEST(ChildProcess, ExitWhileARequestWaits)
{
    Child child;
    ASSERT_TRUE(child.Start({"--game", UniqueGame(), "--exit-while-waiting", "--log", "/dev/null"}));
    CaosConnection conn(UniqueGame());
    wxString reply;
    auto start = Clock::now();
    EXPECT_FALSE(conn.Execute("outv 1", reply));
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_EQ(child.WaitExit(2000), 3);
    RemoveLeftovers();
}

TEST(ChildProcess, ExitOnCommandAfterAnsweredRequests)
{
    Child child;
    ASSERT_TRUE(child.Start({"--game", UniqueGame(), "--log", "/dev/null"}));
    CaosConnection conn(UniqueGame());
    wxString reply;
    ASSERT_TRUE(conn.Execute("zvsim fault \"exit\" 1", reply));
    EXPECT_FALSE(conn.Execute("outv 1", reply));
    EXPECT_EQ(child.WaitExit(2000), 3);
    RemoveLeftovers();
}

TEST(ChildProcess, DemoWorldServedAndLoggedThenObjectsGoOnSigterm)
{
    zvtest::TempDir dir;
    const std::string log = (dir.path() / "engine.log").string();
    Child child;
    ASSERT_TRUE(child.Start({"--game", UniqueGame(), "--scenario", DEMO_WORLD_PATH, "--fixed-clock", "--log", log,
                             "--capacity", "4096"}));
    CaosConnection conn(UniqueGame());
    wxString reply;
    ASSERT_TRUE(conn.Execute("outs wnam", reply));
    EXPECT_EQ(reply, "Zorvani Demo Ship");
    ASSERT_TRUE(conn.Execute(zv::FromBytes(estest::kDroneQuery), reply));
    EXPECT_TRUE(reply.StartsWith("Seven of Nine;144000;72000;3:4;001-zorv-"));
    EXPECT_TRUE(reply.EndsWith("Zorvani Demo Ship;3;2;"));
    ASSERT_TRUE(conn.Execute("bogus", reply));
    conn.Disconnect();

    child.Signal(SIGTERM);
    EXPECT_EQ(child.WaitExit(3000), 0);
    EXPECT_FALSE(conn.Connect());

    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    EXPECT_NE(text.find("request command form, length 18: \"outs wnam\""), std::string::npos) << text;
    EXPECT_NE(text.find("reply ok: \"Zorvani Demo Ship\""), std::string::npos);
    EXPECT_NE(text.find("reply ERROR: \"Unknown command \\\"bogus\\\" at word 1\""), std::string::npos);
}

} // namespace
