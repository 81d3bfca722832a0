// The client side of the shared block, checked from the engine's side of it.
#include "enginesim/server.h"
#include "game/caos_connection.h"
#include "game/game_link.h"
#include "platform/engine_ipc.h"
#include "platform/text_bytes.h"
#include "support/captured_log.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <wx/log.h>

using namespace std::chrono;
using enginesim::Reply;
using enginesim::Request;

namespace
{

const char kTestGame[] = "Docking Station";

// What the engine found in its block when a request arrived.
struct Seen
{
    std::string data;     // the data area up to and including the length field's count
    std::uint32_t length; // the length field
    bool scriptForm;
    std::string text;
};

class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override { zvtest::UseOwnIpcNamespace(); }
    void TearDown() override
    {
        if (m_server)
            m_server->Close();
    }

    // Starts an in-process engine that records each request and answers with
    // answer(text), or echoes the text.
    enginesim::Server& StartEngine(std::uint32_t capacity = 4096, enginesim::Faults faults = {},
                                   std::function<Reply(const Request&)> answer = {})
    {
        m_server = std::make_unique<enginesim::Server>(kTestGame, capacity, faults);
        EXPECT_TRUE(m_server->Open());
        enginesim::Server* server = m_server.get();
        m_server->Start([this, server, answer](const Request& r) {
            Seen s;
            s.length = enginesim::ReadField(server->block(), enginesim::kLengthOffset);
            const std::size_t area = server->blockSize() - enginesim::kHeaderSize;
            s.data.assign(reinterpret_cast<const char*>(server->block() + enginesim::kHeaderSize),
                          std::min<std::size_t>(s.length, area));
            s.scriptForm = r.scriptForm;
            s.text = r.text;
            {
                std::lock_guard<std::mutex> lock(m_seenLock);
                m_seen.push_back(s);
            }
            return answer ? answer(r) : Reply{r.text, false};
        });
        return *m_server;
    }

    Seen LastSeen()
    {
        std::lock_guard<std::mutex> lock(m_seenLock);
        return m_seen.empty() ? Seen{} : m_seen.back();
    }
    std::size_t SeenCount()
    {
        std::lock_guard<std::mutex> lock(m_seenLock);
        return m_seen.size();
    }

    std::unique_ptr<enginesim::Server> m_server;
    std::mutex m_seenLock;
    std::vector<Seen> m_seen;
};

std::string Bytes(const wxString& s)
{
    return zv::ToBytes(s);
}

// --- request forms -----------------------------------------------------------

struct FormCase
{
    const char* text;
    bool scriptForm;
};

class RequestForm : public EngineFixture, public ::testing::WithParamInterface<FormCase>
{
};

TEST_P(RequestForm, WritesPrefixOnlyForCommandForm)
{
    StartEngine();
    CaosConnection c(kTestGame);
    const std::string text = GetParam().text;
    wxString reply;
    ASSERT_TRUE(c.Execute(zv::FromBytes(text), reply));

    Seen s = LastSeen();
    EXPECT_EQ(s.scriptForm, GetParam().scriptForm);
    const std::string expected =
        (GetParam().scriptForm ? text : "execute\n" + text) + std::string(1, '\0');
    EXPECT_EQ(s.data, expected);
    EXPECT_EQ(s.length, expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RequestForm,
    ::testing::Values(FormCase{"outs wnam", false}, FormCase{"scrp 2 15 1 9\n outv 1", true},
                      FormCase{"scrp", true}, FormCase{"SCRP 2 15 1 9 outv 1", false},
                      FormCase{"Scrp 2 15 1 9 outv 1", false}, FormCase{" scrp 2 15 1 9", false},
                      FormCase{"scr", false}, FormCase{"", false}));

TEST_F(RequestForm, OutsWnamIsEighteenBytes)
{
    StartEngine();
    CaosConnection c(kTestGame);
    wxString reply;
    ASSERT_TRUE(c.Execute("outs wnam", reply));
    Seen s = LastSeen();
    EXPECT_EQ(s.length, 18u);
    EXPECT_EQ(s.data, std::string("execute\nouts wnam\0", 18));
    EXPECT_EQ(reply, "outs wnam"); // the echoing engine sends the text back
    EXPECT_TRUE(c.IsConnected());
}

// --- capacity ----------------------------------------------------------------

TEST_F(EngineFixture, TextOfCapacityMinusNineFitsOneMoreFails)
{
    const std::uint32_t capacity = 200;
    StartEngine(capacity, {}, [](const Request& r) { return Reply{std::to_string(r.text.size())}; });
    CaosConnection c(kTestGame);
    wxString reply;

    const std::string fits(capacity - 9, 'a');
    ASSERT_TRUE(c.Execute(zv::FromBytes(fits), reply));
    EXPECT_EQ(reply, std::to_string(capacity - 9));
    EXPECT_EQ(LastSeen().length, capacity);

    const std::size_t before = SeenCount();
    EXPECT_FALSE(c.Execute(zv::FromBytes(fits + "a"), reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(SeenCount(), before) << "a refused text must not reach the engine";

    // The script form is measured the same way (its own length is one less).
    const std::string script = "scrp" + std::string(capacity - 9 - 4, 'b');
    EXPECT_TRUE(c.Execute(zv::FromBytes(script), reply));
    EXPECT_FALSE(c.Execute(zv::FromBytes(script + "b"), reply));
}

// The block claims more room than the engine mapped. The mapping ends on a
// page boundary here, so touching memory past it faults instead of passing quietly.
TEST_F(EngineFixture, HostileCapacityNeverReachesPastTheMapping)
{
    const std::uint32_t real = 4096 - 24;
    enginesim::Faults f;
    f.claimedCapacity = 1u << 30;
    StartEngine(real, f, [](const Request&) { return Reply{"fine"}; });
    CaosConnection c(kTestGame);
    wxString reply;

    EXPECT_FALSE(c.Execute(zv::FromBytes(std::string(real + 100, 'x')), reply));
    EXPECT_FALSE(c.Execute(zv::FromBytes(std::string(real - 8, 'x')), reply));
    ASSERT_TRUE(c.Execute(zv::FromBytes(std::string(real - 9, 'x')), reply));
    EXPECT_EQ(reply, "fine");
}

TEST_F(EngineFixture, HostileCapacityWithoutNulIsAFailureNotAnOverread)
{
    enginesim::Faults f;
    f.claimedCapacity = 1u << 30;
    f.replyWithoutNul = true;
    StartEngine(4096 - 24, f, [](const Request&) { return Reply{"zz"}; });
    CaosConnection c(kTestGame);
    wxString reply = "stale";
    EXPECT_FALSE(c.Execute("outv 1", reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.IsConnected());
}

// --- failures ----------------------------------------------------------------

TEST_F(EngineFixture, EngineNotRunningFailsAtOnceAndReconnectsLater)
{
    CaosConnection c(kTestGame);
    wxString reply = "stale";
    auto t0 = steady_clock::now();
    EXPECT_FALSE(c.Execute("outv 1", reply));
    EXPECT_LT(steady_clock::now() - t0, milliseconds(100));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.IsConnected());

    StartEngine(4096, {}, [](const Request&) { return Reply{"1"}; });
    EXPECT_TRUE(c.Execute("outv 1", reply));
    EXPECT_EQ(reply, "1");
}

TEST_F(EngineFixture, WrongMagicFails)
{
    enginesim::Faults f;
    f.wrongMagic = true;
    StartEngine(4096, f);
    CaosConnection c(kTestGame);
    wxString reply;
    EXPECT_FALSE(c.Execute("outv 1", reply));
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(SeenCount(), 0u);
}

TEST_F(EngineFixture, MutexHeldTooLongFailsAfterHalfASecond)
{
    enginesim::Server& s = StartEngine();
    CaosConnection c(kTestGame);
    wxString reply;
    s.HoldMutexFor(1500);
    auto t0 = steady_clock::now();
    EXPECT_FALSE(c.Execute("outv 1", reply));
    auto waited = steady_clock::now() - t0;
    EXPECT_GE(waited, milliseconds(480));
    EXPECT_LT(waited, milliseconds(1000));
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(SeenCount(), 0u);
}

TEST_F(EngineFixture, MutexHeldBrieflyIsWaitedFor)
{
    enginesim::Server& s = StartEngine();
    CaosConnection c(kTestGame);
    wxString reply;
    s.HoldMutexFor(150);
    EXPECT_TRUE(c.Execute("outv 1", reply));
}

// Another client died holding the mutex: this exchange fails, but the mutex is
// given back, so the next one goes through.
TEST_F(EngineFixture, AbandonedMutexFailsOnceAndIsReleased)
{
    StartEngine();
    zvtest::RunResult holder = zvtest::Run({ABANDON_MUTEX_PATH, std::string(kTestGame) + "_mutex"});
    ASSERT_EQ(holder.status, 0) << holder.errors;

    CaosConnection c(kTestGame);
    wxString reply;
    EXPECT_FALSE(c.Execute("outv 1", reply));
    EXPECT_FALSE(c.IsConnected());
    auto t0 = steady_clock::now();
    EXPECT_TRUE(c.Execute("outv 1", reply));
    EXPECT_LT(steady_clock::now() - t0, milliseconds(400)) << "the mutex was not given back";
}

TEST_F(EngineFixture, ReplyWithoutNulFails)
{
    enginesim::Faults f;
    f.replyWithoutNul = true;
    StartEngine(256, f);
    CaosConnection c(kTestGame);
    wxString reply = "stale";
    EXPECT_FALSE(c.Execute("outv 1", reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.IsConnected());

    // The mutex was given back: the next request is not kept waiting.
    m_server->faults().replyWithoutNul = false;
    auto t0 = steady_clock::now();
    EXPECT_TRUE(c.Execute("outv 1", reply));
    EXPECT_LT(steady_clock::now() - t0, milliseconds(400));
}

TEST_F(EngineFixture, NonAsciiBytesTravelUnchanged)
{
    StartEngine();
    CaosConnection c(kTestGame);
    // A moniker with Windows-1252 letters and every high byte that a strict
    // converter would lose (0x81, 0x8d, 0x8f, 0x90, 0x9d).
    const std::string moniker = "Gr\xfc\xdf-\xe9\x80\x81\x8d\x8f\x90\x9d\xff";
    const std::string text = "outs \"" + moniker + "\"";
    wxString reply;
    ASSERT_TRUE(c.Execute(zv::FromBytes(text), reply));
    EXPECT_EQ(LastSeen().text, text);
    EXPECT_EQ(Bytes(reply), text);
}

TEST_F(EngineFixture, EngineErrorTextIsAnOrdinaryReply)
{
    StartEngine(4096, {}, [](const Request&) { return Reply{"Unknown command: blah", true}; });
    CaosConnection c(kTestGame);
    wxString reply;
    EXPECT_TRUE(c.Execute("blah", reply));
    EXPECT_EQ(reply, "Unknown command: blah");
}

TEST(CaosConnectionState, NeverOpenedIsHarmlessAndEmptyNameIsLogged)
{
    zvtest::CapturedLog capture;
    {
        CaosConnection unnamed("");
        unnamed.Disconnect();
        wxString reply = "x";
        EXPECT_FALSE(unnamed.Connect());
        EXPECT_FALSE(unnamed.Execute("outv 1", reply));
        EXPECT_TRUE(reply.empty());
    }
    wxLog::FlushActive();
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0], "Uoh, something wicked happened: No gamename");
}

// --- engine process killed while the reply is awaited ---------------------------

TEST_F(EngineFixture, EngineKilledWhileWaitingIsNoticedQuickly)
{
    // An engine in its own process that takes the request and never answers.
    zvtest::ChildProcess engine;
    zvtest::ChildOptions options;
    options.args = {ENGINE_SIM_PATH, "--game", kTestGame, "--reply-delay", "3600000"};
    ASSERT_TRUE(engine.Start(options));
    ASSERT_TRUE(engine.WaitForLine("ready")) << engine.Errors();
    zv::ipc::Object* mutex = zv::ipc::OpenNamedMutex(std::string(kTestGame) + "_mutex");
    ASSERT_NE(mutex, nullptr);

    steady_clock::time_point killedAt;
    std::thread killer([&] {
        std::this_thread::sleep_for(milliseconds(300));
        killedAt = steady_clock::now();
        engine.Kill();
    });
    CaosConnection c(kTestGame);
    wxString reply = "stale";
    const bool answered = c.Execute("outv 1", reply);
    const auto returnedAt = steady_clock::now();
    killer.join();
    engine.Wait();

    EXPECT_FALSE(answered);
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.IsConnected());
    EXPECT_LT(returnedAt - killedAt, milliseconds(100));
    // The client gave the mutex back before closing: it is free, not abandoned.
    EXPECT_EQ(zv::ipc::WaitMutex(mutex, 0), zv::ipc::MutexWait::Acquired);
    zv::ipc::ReleaseMutex(mutex);
    zv::ipc::Close(mutex);
}

// --- game queries ------------------------------------------------------------

struct QueryCase
{
    const char* name;
    bool engineRuns;
    const char* wnam;  // reply to "outs wnam"
    const char* mark;  // reply to the mark query
    bool worldLoaded;
    bool assimilated;
};

class GameQueries : public EngineFixture, public ::testing::WithParamInterface<QueryCase>
{
};

TEST_P(GameQueries, AnswerFromReplies)
{
    const QueryCase& q = GetParam();
    if (q.engineRuns)
        StartEngine(4096, {}, [q](const Request& r) {
            if (r.text == "outs wnam")
                return Reply{q.wnam};
            if (r.text == "outv game \"zorvani_assimilated\"")
                return Reply{q.mark};
            return Reply{"unexpected: " + r.text, true};
        });
    GameLink link;
    wxString world = "stale";
    EXPECT_EQ(link.GetConnection()->IsWorldLoaded(world), q.worldLoaded);
    EXPECT_EQ(world, q.engineRuns ? wxString(q.wnam) : wxString());
    EXPECT_EQ(link.IsAssimilated(), q.assimilated);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, GameQueries,
    ::testing::Values(QueryCase{"not_running", false, "", "", false, true},
                      QueryCase{"startup", true, "Startup", "0", false, false},
                      QueryCase{"startup_caps", true, "STARTUP", "1", false, true},
                      QueryCase{"startup_lower", true, "startup", "0", false, false},
                      QueryCase{"empty_name", true, "", "0", false, false},
                      QueryCase{"world_marked", true, "Albia", "1", true, true},
                      QueryCase{"world_clear", true, "Albia", "0", true, false},
                      QueryCase{"leading_blank", true, "Albia", " 0", true, true},
                      QueryCase{"leading_zero", true, "Albia", "00", true, true},
                      QueryCase{"error_text", true, "Albia", "Unknown variable", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
