// The client side of the shared block, checked from the engine's side of it,
// and how a connection takes each fault an engine or another client can cause.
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
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <wx/log.h>

using namespace std::chrono;
using enginesim::Reply;
using enginesim::Request;

namespace
{

const char kTestGame[] = "Docking Station";
const std::string kMutexName = std::string(kTestGame) + "_mutex";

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
        m_server->Start(
            [this, server, answer](const Request& r)
            {
                Seen s;
                s.length = enginesim::ReadField(server->block(), enginesim::kLengthOffset);
                const std::size_t area = server->blockSize() - enginesim::kHeaderSize;
                s.data.assign(
                    reinterpret_cast<const char*>(server->block() + enginesim::kHeaderSize),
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

// True when a thread other than the caller's can take the mutex at once, and
// finds it given back rather than abandoned. Another thread, because a Windows
// mutex lets its owner take it again however often it was not given back.
bool FreeForAnotherThread(zv::ipc::Object* mutex)
{
    return std::async(std::launch::async,
                      [mutex]
                      {
                          const zv::ipc::MutexWait w = zv::ipc::WaitMutex(mutex, 0);
                          if (w == zv::ipc::MutexWait::Acquired ||
                              w == zv::ipc::MutexWait::Abandoned)
                              zv::ipc::ReleaseMutex(mutex);
                          return w == zv::ipc::MutexWait::Acquired;
                      })
        .get();
}

// Holds the engine's mutex from a thread of its own, as a busy client would,
// until told to let go.
class MutexHolder
{
  public:
    ~MutexHolder()
    {
        Release();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Returns once the mutex is held; false when it could not be taken.
    bool Hold()
    {
        std::promise<bool> held;
        std::future<bool> isHeld = held.get_future();
        m_thread = std::thread(
            [this, held = std::move(held)]() mutable
            {
                zv::ipc::ObjectPtr mutex = zv::ipc::OpenNamedMutex(kMutexName);
                if (!mutex ||
                    zv::ipc::WaitMutex(mutex.get(), 10000) != zv::ipc::MutexWait::Acquired)
                {
                    held.set_value(false);
                    return;
                }
                held.set_value(true);
                // Let go when told, or after a guard time that only a client
                // waiting without its time-out would ever reach.
                m_release.get_future().wait_for(seconds(20));
                zv::ipc::ReleaseMutex(mutex.get());
            });
        return isHeld.get();
    }

    void Release()
    {
        std::call_once(m_released, [this] { m_release.set_value(); });
    }

  private:
    std::thread m_thread;
    std::promise<void> m_release;
    std::once_flag m_released;
};

// Starts ipc_peer with the given arguments and waits for its first line.
bool StartPeer(zvtest::ChildProcess& peer, const std::vector<std::string>& args,
               const std::string& firstLine)
{
    zvtest::ChildOptions options;
    options.args = {ZVTEST_IPC_PEER};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.keepInputOpen = true;
    return peer.Start(options) && peer.WaitForLine(firstLine);
}

// --- request forms -----------------------------------------------------------

struct FormCase
{
    const char* name;
    const char* text;
    bool scriptForm;
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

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

INSTANTIATE_TEST_SUITE_P(Forms, RequestForm,
                         ::testing::Values(FormCase{"query", "outs wnam", false},
                                           FormCase{"script", "scrp 2 15 1 9\n outv 1", true},
                                           FormCase{"bare_scrp", "scrp", true},
                                           FormCase{"capitals", "SCRP 2 15 1 9 outv 1", false},
                                           FormCase{"first_capital", "Scrp 2 15 1 9 outv 1", false},
                                           FormCase{"leading_blank", " scrp 2 15 1 9", false},
                                           FormCase{"three_letters", "scr", false},
                                           FormCase{"empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    StartEngine(capacity, {},
                [](const Request& r) { return Reply{std::to_string(r.text.size())}; });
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
    // Well below the half second a mutex wait would take: nothing is waited for.
    EXPECT_LT(steady_clock::now() - t0, milliseconds(400));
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
    StartEngine();
    MutexHolder holder;
    ASSERT_TRUE(holder.Hold());
    CaosConnection c(kTestGame);
    wxString reply = "stale";
    const auto t0 = steady_clock::now();
    EXPECT_FALSE(c.Execute("outv 1", reply));
    const auto waited = steady_clock::now() - t0;
    holder.Release();

    // The wait is about half a second: never shorter (a little slack for
    // timers that end a tick early), and a time-out, not an endless wait (the
    // holder lets go after 20 s; a client still waiting then would succeed).
    EXPECT_GE(waited, milliseconds(450));
    EXPECT_LT(waited, seconds(10));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(SeenCount(), 0u);
}

TEST_F(EngineFixture, MutexHeldBrieflyIsWaitedFor)
{
    StartEngine();
    MutexHolder holder;
    ASSERT_TRUE(holder.Hold());
    CaosConnection c(kTestGame);
    wxString reply;
    const auto t0 = steady_clock::now();
    // Let go well inside the client's half second, leaving room for a busy machine.
    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(milliseconds(100));
            holder.Release();
        });
    EXPECT_TRUE(c.Execute("outv 1", reply));
    const auto waited = steady_clock::now() - t0;
    releaser.join();
    EXPECT_EQ(reply, "outv 1");
    EXPECT_GE(waited, milliseconds(100)) << "the request went in while the mutex was held";
}

// Another client died holding the mutex: this exchange fails, but the mutex is
// given back, so the next one goes through.
TEST_F(EngineFixture, AbandonedMutexFailsOnceAndIsReleased)
{
    StartEngine();
    const zvtest::RunResult dead = zvtest::Run({ZVTEST_IPC_PEER, "hold-mutex", kTestGame});
    ASSERT_EQ(dead.status, 0) << dead.errors;
    ASSERT_EQ(dead.output, "held\n");

    zv::ipc::ObjectPtr mutex = zv::ipc::OpenNamedMutex(kMutexName);
    ASSERT_TRUE(mutex);
    CaosConnection c(kTestGame);
    wxString reply = "stale";
    EXPECT_FALSE(c.Execute("outv 1", reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(SeenCount(), 0u);
    EXPECT_TRUE(FreeForAnotherThread(mutex.get())) << "the abandoned mutex was not given back";
    EXPECT_TRUE(c.Execute("outv 1", reply));
}

TEST_F(EngineFixture, ReplyWithoutNulFails)
{
    enginesim::Faults f;
    f.replyWithoutNul = true;
    StartEngine(256, f);
    zv::ipc::ObjectPtr mutex = zv::ipc::OpenNamedMutex(kMutexName);
    ASSERT_TRUE(mutex);
    CaosConnection c(kTestGame);
    wxString reply = "stale";
    EXPECT_FALSE(c.Execute("outv 1", reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.IsConnected());
    EXPECT_TRUE(FreeForAnotherThread(mutex.get())) << "the mutex was kept after the failure";

    m_server->faults().replyWithoutNul = false;
    EXPECT_TRUE(c.Execute("outv 1", reply));
    EXPECT_EQ(reply, "outv 1");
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
    EXPECT_TRUE(c.IsConnected());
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

TEST_F(EngineFixture, EngineKilledWhileWaitingIsNoticedWithoutATimeOut)
{
    // An engine in its own process that takes the request and never answers.
    zvtest::ChildProcess engine;
    ASSERT_TRUE(StartPeer(engine, {"silent-engine", kTestGame, "4096"}, "ready"))
        << engine.Errors();
    // Opened while the engine lives, to look at the mutex after its end.
    zv::ipc::ObjectPtr mutex = zv::ipc::OpenNamedMutex(kMutexName);
    ASSERT_TRUE(mutex);

    bool requestArrived = false;
    steady_clock::time_point killedAt;
    std::thread killer(
        [&]
        {
            // Killed in any case, so that a peer that missed the request cannot
            // leave the client waiting.
            requestArrived = engine.WaitForLine("request");
            killedAt = steady_clock::now();
            engine.Kill();
        });
    CaosConnection c(kTestGame);
    wxString reply = "stale";
    const bool answered = c.Execute("outv 1", reply);
    const auto returnedAt = steady_clock::now();
    killer.join();

    ASSERT_TRUE(requestArrived) << engine.Errors();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.IsConnected());
    // The wait has no time-out; the engine's end is what ends it. The bound is
    // a guard far above the milliseconds this takes on a busy machine.
    EXPECT_LT(returnedAt - killedAt, seconds(3));
    // The client gave the mutex back before closing: it is free, not abandoned.
    EXPECT_TRUE(FreeForAnotherThread(mutex.get()));
}

// --- game queries ------------------------------------------------------------

struct QueryCase
{
    const char* name;
    bool engineRuns;
    const char* wnam; // reply to "outs wnam"
    const char* mark; // reply to the mark query
    bool worldLoaded;
    bool assimilated;
};

void PrintTo(const QueryCase& q, std::ostream* os)
{
    *os << q.name;
}

class GameQueries : public EngineFixture, public ::testing::WithParamInterface<QueryCase>
{
};

TEST_P(GameQueries, AnswerFromReplies)
{
    const QueryCase& q = GetParam();
    if (q.engineRuns)
        StartEngine(4096, {},
                    [q](const Request& r)
                    {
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
