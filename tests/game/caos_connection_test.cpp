// The client side of the engine link, checked from the engine's side of it,
// and how a connection takes each fault an engine, a CPX server or another
// client can cause. Every rule that holds for both ways to the engine (shared
// memory and CPX over TCP) is one case run over both.
#include "enginesim/cpx_server.h"
#include "enginesim/server.h"
#include "game/caos_connection.h"
#include "game/game_link.h"
#include "platform/cpx.h"
#include "platform/engine_ipc.h"
#include "platform/shared_block.h"
#include "platform/tcp_socket.h"
#include "platform/text_bytes.h"
#include "support/captured_log.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"
#include "ways.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <wx/log.h>

// The hostile-length cases claim gigabytes. Under AddressSanitizer any single
// allocation above the client's bound on reply data (and the megabyte that
// rounds it) ends the test program with a report, so a client that believed
// the claim fails there instead of passing quietly on a machine that happens
// to have the memory.
#if defined(__SANITIZE_ADDRESS__)
static_assert(zv::cpx::kMaxDataLength <= (64u << 20), "the ceiling below follows the bound");
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=65";
}
#endif

using namespace std::chrono;
using enginesim::Reply;
using enginesim::Request;
using zvtest::NameOf;
using zvtest::Way;

namespace
{

const char* const kTestGame = kGameName;
const std::string kMutexName = zv::block::NamesFor(kTestGame).mutex;

// What the engine found in its block when a request arrived.
struct Seen
{
    std::string data;     // the data area up to and including the length field's count
    std::uint32_t length; // the length field
    bool scriptForm;
    std::string text;
};

using Answer = std::function<Reply(const Request&)>;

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

// An in-process engine (the stand-in's transport with a canned answer) and,
// for CPX, the stand-in's CPX server in front of it on a loopback port.
// Its members are open to the fault table's cases, which arrange and repair faults.
class LinkTest : public ::testing::Test
{
  public:
    void SetUp() override { zvtest::UseOwnIpcNamespace(); }
    void TearDown() override
    {
        m_holder.reset();
        m_cpx.reset();
        if (m_server)
            m_server->Close();
        // Asked to stop, so that it removes its objects itself.
        if (m_child && m_child->Running())
        {
            m_child->Terminate();
            m_child->WaitFor(30000);
        }
    }

    // Starts the engine, recording each request and answering with
    // answer(request) or an echo of its text; over CPX also the CPX server (on
    // the port chosen before, else on a free one).
    enginesim::Server& StartEngine(Way way, std::uint32_t capacity = 4096,
                                   enginesim::Faults faults = {}, Answer answer = {})
    {
        m_answer = std::move(answer);
        m_server = std::make_unique<enginesim::Server>(kTestGame, capacity, faults);
        EXPECT_TRUE(m_server->Open());
        Serve();
        if (way == Way::Cpx)
            StartCpx();
        return *m_server;
    }

    // The engine's serve thread, with the recording answer.
    void Serve()
    {
        enginesim::Server* server = m_server.get();
        m_server->Start(
            [this, server](const Request& r)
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
                return m_answer ? m_answer(r) : Reply{r.text, false};
            });
    }

    // The CPX server in front of m_server, which need not be running.
    void StartCpx()
    {
        m_cpx = std::make_unique<enginesim::CpxServer>(*m_server);
        ASSERT_TRUE(m_cpx->Listen({"127.0.0.1", m_port}));
        m_port = m_cpx->port();
        m_cpx->Start();
    }

    // A loopback port where nothing listens: a CPX server may come there later.
    void ChooseIdlePort()
    {
        m_port = zvtest::IdleLoopbackPort();
        ASSERT_NE(m_port, 0);
    }

    EngineRoute Route(Way way) const
    {
        return way == Way::Cpx ? zvtest::CpxRoute(m_port, m_timeouts) : EngineRoute{};
    }

    std::unique_ptr<CaosConnection> Connection(Way way)
    {
        return std::make_unique<CaosConnection>(kTestGame, Route(way));
    }

    enginesim::Faults& Faults() { return m_server->faults(); }

    // Holds the engine's mutex as another client would.
    bool HoldMutex()
    {
        m_holder = std::make_unique<MutexHolder>();
        return m_holder->Hold();
    }
    void ReleaseMutex() { m_holder->Release(); }

    // The engine-sim program, for an engine whose process really ends; over
    // CPX it serves on m_port (a free one the first time).
    void StartChildEngine(Way way, std::vector<std::string> args)
    {
        m_child = std::make_unique<zvtest::ChildProcess>();
        zvtest::ChildOptions options;
        options.args = {ENGINE_SIM_PATH, "--game", kTestGame};
        options.args.insert(options.args.end(), args.begin(), args.end());
        if (way == Way::Cpx)
            options.args.insert(options.args.end(),
                                {"--cpx", "127.0.0.1:" + std::to_string(m_port)});
        ASSERT_TRUE(m_child->Start(options));
        ASSERT_TRUE(m_child->WaitForLine("ready")) << m_child->Errors();
        const std::string out = m_child->Output();
        const std::size_t at = out.find("cpx 127.0.0.1:");
        if (way == Way::Cpx)
        {
            ASSERT_NE(at, std::string::npos) << out;
            m_port = static_cast<std::uint16_t>(std::stoi(out.substr(at + 14)));
        }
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
    std::unique_ptr<enginesim::CpxServer> m_cpx;
    std::unique_ptr<MutexHolder> m_holder;
    std::unique_ptr<zvtest::ChildProcess> m_child;
    std::uint16_t m_port = 0;
    zv::cpx::Timeouts m_timeouts;
    Answer m_answer;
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

// --- the fault table ---------------------------------------------------------

constexpr int kMutexWaitMs = 500;
const zv::cpx::Timeouts kDocumented{};
// Time-outs that no run of a test lives to see (its guard ends it long
// before): a failure that comes at all came before any of them could fire.
const zv::cpx::Timeouts kNever{3600 * 1000, 3600 * 1000, 3600 * 1000};

// One thing that can go wrong (or must not), and what the connection makes of it.
struct FaultCase
{
    const char* name;
    bool overSharedMemory;
    bool overCpx;
    // Starts the engine with the fault in place.
    std::function<void(LinkTest&, Way)> arrange;
    std::string text;
    bool answered;
    std::string reply; // when answered
    // The failure comes without waiting for any time-out: over CPX the case
    // runs with kNever, over shared memory none applies (nobody holds the
    // mutex, and a reply is waited for until the engine ends).
    bool atOnce = false;
    // The exchange takes at least this long on each way (a time-out or the engine's pace).
    int waitsMs[2] = {0, 0};
    // Takes the fault away; the same connection must then get through again:
    // "outv 1" is answered with repairedReply.
    std::function<void(LinkTest&, Way)> repair = {};
    std::string repairedReply = "outv 1";
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kHighBytes = "outs \"Gr\xfc\xdf-\xe9\x80\x81\x8d\x8f\x90\x9d\xff\"";

// 4096 bytes mapped, data area 4072; one page, so touching past it faults.
constexpr std::uint32_t kPageArea = 4096 - 24;

// A table: one field a line, read down each case.
// clang-format off
const std::vector<FaultCase> kFaultCases = {
    {"engine_not_running",
     true,
     true,
     [](LinkTest& t, Way way)
     {
         // Over CPX nothing listens on the port.
         if (way == Way::Cpx)
             t.ChooseIdlePort();
     },
     "outv 1",
     false,
     "",
     true,
     {0, 0},
     [](LinkTest& t, Way way) { t.StartEngine(way); }},
    {"no_engine_behind_the_cpx_server",
     false,
     true,
     [](LinkTest& t, Way)
     {
         t.m_server = std::make_unique<enginesim::Server>(kTestGame, 4096);
         t.StartCpx();
     },
     "outv 1",
     false,
     "",
     true,
     {0, 0},
     [](LinkTest& t, Way)
     {
         ASSERT_TRUE(t.m_server->Open());
         t.Serve();
     }},
    {"wrong_magic",
     true,
     true,
     [](LinkTest& t, Way way)
     {
         enginesim::Faults f;
         f.wrongMagic = true;
         t.StartEngine(way, 4096, f);
     },
     "outv 1",
     false,
     "",
     true,
     {0, 0},
     [](LinkTest& t, Way)
     {
         t.Faults().wrongMagic = false;
         t.m_server->RewriteHeader();
     }},
    {"engine_error_is_a_reply",
     true,
     true,
     [](LinkTest& t, Way way)
     {
         t.StartEngine(way, 4096, {},
                       [](const Request&) { return Reply{"Unknown command", true}; });
     },
     "blah",
     true,
     "Unknown command"},
    {"high_bytes_round_trip",
     true,
     true,
     [](LinkTest& t, Way way) { t.StartEngine(way); },
     kHighBytes,
     true,
     kHighBytes},
    {"slow_engine_is_waited_for",
     true,
     true,
     [](LinkTest& t, Way way)
     {
         enginesim::Faults f;
         f.replyDelayMs = 1000;
         t.StartEngine(way, 4096, f);
     },
     "outv 1",
     true,
     "outv 1",
     false,
     {1000, 1000}},
    {"mutex_held_by_another_client",
     true,
     true,
     [](LinkTest& t, Way way)
     {
         t.StartEngine(way);
         ASSERT_TRUE(t.HoldMutex());
     },
     "outv 1",
     false,
     "",
     false,
     // Over CPX the server waits for the mutex; the client's header time-out ends it.
     {kMutexWaitMs, kDocumented.headerMs},
     [](LinkTest& t, Way) { t.ReleaseMutex(); }},
    {"reply_without_nul",
     true,
     true,
     [](LinkTest& t, Way way)
     {
         enginesim::Faults f;
         f.replyWithoutNul = true;
         t.StartEngine(way, 256, f);
     },
     "outv 1",
     false,
     "",
     true,
     {0, 0},
     [](LinkTest& t, Way) { t.Faults().replyWithoutNul = false; }},
    // The header claims more room than the engine has: a text that fits only
    // the claim is refused (by the client over shared memory, by the server
    // over CPX), one that fits the real area goes through.
    {"capacity_claimed_beyond_the_block",
     true,
     true,
     [](LinkTest& t, Way way)
     {
         enginesim::Faults f;
         f.claimedCapacity = 1u << 30;
         t.StartEngine(way, kPageArea, f, [](const Request&) { return Reply{"fine"}; });
     },
     std::string(kPageArea - 8, 'x'),
     false,
     "",
     true,
     {0, 0},
     [](LinkTest& t, Way)
     {
         t.Faults().claimedCapacity = 0;
         t.m_server->RewriteHeader();
     },
     "fine"},
    {"capacity_claimed_beyond_the_block_without_nul",
     true,
     true,
     [](LinkTest& t, Way way)
     {
         enginesim::Faults f;
         f.claimedCapacity = 1u << 30;
         f.replyWithoutNul = true;
         t.StartEngine(way, kPageArea, f, [](const Request&) { return Reply{"zz"}; });
     },
     "outv 1",
     false,
     "",
     true},
    // The server announces 4096 bytes but sends 4097, the reply's NUL among
    // them: a client must not take more than it was promised.
    {"reply_length_beyond_the_capacity",
     false,
     true,
     [](LinkTest& t, Way way)
     {
         enginesim::Faults f;
         f.claimedCapacity = 4096;
         f.cpxClaimedLength = 4097;
         t.StartEngine(way, 8192, f);
     },
     "outv 1",
     false,
     "",
     true,
     {0, 0},
     [](LinkTest& t, Way) { t.Faults().cpxClaimedLength = 0; }},
    {"reply_length_beyond_any_sane_bound",
     false,
     true,
     [](LinkTest& t, Way way)
     {
         enginesim::Faults f;
         f.claimedCapacity = 0xFFFFFFFFu;
         f.cpxClaimedLength = 0xFFFFFFF0u;
         t.StartEngine(way, 4096, f);
     },
     "outv 1",
     false,
     "",
     true},
    {"server_closes_after_the_header",
     false,
     true,
     [](LinkTest& t, Way way)
     {
         enginesim::Faults f;
         f.cpxCloseAfterHeader = true;
         t.StartEngine(way, 4096, f);
     },
     "outv 1",
     false,
     "",
     true,
     {0, 0},
     [](LinkTest& t, Way) { t.Faults().cpxCloseAfterHeader = false; }},
    // The reply's text ends in its first half: only the length tells that the
    // rest is missing.
    {"server_closes_half_way_through_the_reply",
     false,
     true,
     [](LinkTest& t, Way way)
     {
         enginesim::Faults f;
         f.cpxCloseHalfway = true;
         t.StartEngine(way, 4096, f,
                       [](const Request&) { return Reply{std::string("ab\0cdefghij", 11)}; });
     },
     "outv 1",
     false,
     "",
     true,
     {0, 0},
     [](LinkTest& t, Way) { t.Faults().cpxCloseHalfway = false; },
     "ab"},
    {"server_never_answers",
     false,
     true,
     [](LinkTest& t, Way way)
     {
         enginesim::Faults f;
         f.cpxNeverAnswer = true;
         t.StartEngine(way, 4096, f);
     },
     "outv 1",
     false,
     "",
     false,
     {0, kDocumented.headerMs},
     [](LinkTest& t, Way) { t.Faults().cpxNeverAnswer = false; }},
    // The reply's own time-out, shortened here so the case does not take half a minute.
    {"reply_later_than_its_time_out",
     false,
     true,
     [](LinkTest& t, Way way)
     {
         t.m_timeouts.replyMs = 300;
         enginesim::Faults f;
         f.replyDelayMs = 1500;
         t.StartEngine(way, 4096, f);
     },
     "outv 1",
     false,
     "",
     false,
     {0, 300},
     [](LinkTest& t, Way) { t.Faults().replyDelayMs = 0; }},
    {"engine_exits_while_the_reply_is_awaited",
     true,
     true,
     [](LinkTest& t, Way way) { t.StartChildEngine(way, {"--exit-while-waiting"}); },
     "outv 1",
     false,
     "",
     true,
     {0, 0},
     [](LinkTest& t, Way way)
     {
         EXPECT_EQ(t.m_child->Wait(), 3);
         t.StartChildEngine(way, {});
     },
     "1"},
};
// clang-format on

using FaultParam = std::pair<FaultCase, Way>;

std::vector<FaultParam> FaultParams()
{
    std::vector<FaultParam> params;
    for (const FaultCase& c : kFaultCases)
    {
        if (c.overSharedMemory)
            params.emplace_back(c, Way::SharedMemory);
        if (c.overCpx)
            params.emplace_back(c, Way::Cpx);
    }
    return params;
}

class FaultTable : public LinkTest, public ::testing::WithParamInterface<FaultParam>
{
};

TEST_P(FaultTable, FailsOrAnswersAndRecovers)
{
    const FaultCase& c = GetParam().first;
    const Way way = GetParam().second;
    if (c.atOnce)
        m_timeouts = kNever;
    c.arrange(*this, way);
    if (HasFatalFailure())
        return;
    std::unique_ptr<CaosConnection> connection = Connection(way);

    wxString reply = "stale";
    const auto t0 = steady_clock::now();
    const bool answered = connection->Execute(zv::FromBytes(c.text), reply);
    const auto took = steady_clock::now() - t0;

    EXPECT_EQ(answered, c.answered);
    EXPECT_EQ(Bytes(reply), c.answered ? c.reply : std::string());
    EXPECT_EQ(connection->IsConnected(), c.answered) << "a failure closes the connection";
    // Never shorter than the time-out or the engine's pace (a little slack for
    // timers that end a tick early); an endless wait meets the test's guard.
    const int waits = c.waitsMs[way == Way::Cpx ? 1 : 0];
    if (waits > 0)
    {
        EXPECT_GE(took, milliseconds(waits - 50));
    }

    if (c.repair)
    {
        c.repair(*this, way);
        EXPECT_TRUE(connection->Execute("outv 1", reply)) << "no recovery after the fault went";
        EXPECT_EQ(Bytes(reply), c.repairedReply);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(FaultParams()),
                         [](const auto& info) {
                             return std::string(info.param.first.name) + "_" +
                                    NameOf(info.param.second);
                         });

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

const FormCase kForms[] = {
    {"query", "outs wnam", false},
    {"script", "scrp 2 15 1 9\n outv 1", true},
    {"bare_scrp", "scrp", true},
    {"capitals", "SCRP 2 15 1 9 outv 1", false},
    {"first_capital", "Scrp 2 15 1 9 outv 1", false},
    {"leading_blank", " scrp 2 15 1 9", false},
    {"three_letters", "scr", false},
    {"empty", "", false},
};

class RequestForm : public LinkTest, public ::testing::WithParamInterface<std::tuple<FormCase, Way>>
{
};

// The engine finds the same bytes in its block whichever way they came.
TEST_P(RequestForm, WritesPrefixOnlyForCommandForm)
{
    const FormCase& form = std::get<0>(GetParam());
    const Way way = std::get<1>(GetParam());
    StartEngine(way);
    std::unique_ptr<CaosConnection> c = Connection(way);
    const std::string text = form.text;
    wxString reply;
    ASSERT_TRUE(c->Execute(zv::FromBytes(text), reply));

    Seen s = LastSeen();
    EXPECT_EQ(s.scriptForm, form.scriptForm);
    const std::string expected =
        (form.scriptForm ? text : "execute\n" + text) + std::string(1, '\0');
    EXPECT_EQ(s.data, expected);
    EXPECT_EQ(s.length, expected.size());
    EXPECT_EQ(Bytes(reply), text);
    EXPECT_TRUE(c->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RequestForm,
    ::testing::Combine(::testing::ValuesIn(kForms), ::testing::Values(Way::SharedMemory, Way::Cpx)),
    [](const auto& info)
    { return std::string(std::get<0>(info.param).name) + "_" + NameOf(std::get<1>(info.param)); });

// --- per way -----------------------------------------------------------------

class EachWay : public LinkTest, public ::testing::WithParamInterface<Way>
{
};

TEST_P(EachWay, OutsWnamIsEighteenBytes)
{
    StartEngine(GetParam());
    std::unique_ptr<CaosConnection> c = Connection(GetParam());
    wxString reply;
    ASSERT_TRUE(c->Execute("outs wnam", reply));
    EXPECT_EQ(LastSeen().length, 18u);
    EXPECT_EQ(LastSeen().data, std::string("execute\nouts wnam\0", 18));
}

TEST_P(EachWay, TextOfCapacityMinusNineFitsOneMoreFails)
{
    const std::uint32_t capacity = 200;
    StartEngine(GetParam(), capacity, {},
                [](const Request& r) { return Reply{std::to_string(r.text.size())}; });
    std::unique_ptr<CaosConnection> c = Connection(GetParam());
    wxString reply;

    const std::string fits(capacity - 9, 'a');
    ASSERT_TRUE(c->Execute(zv::FromBytes(fits), reply));
    EXPECT_EQ(reply, std::to_string(capacity - 9));
    EXPECT_EQ(LastSeen().length, capacity);

    const std::size_t before = SeenCount();
    EXPECT_FALSE(c->Execute(zv::FromBytes(fits + "a"), reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c->IsConnected());
    EXPECT_EQ(SeenCount(), before) << "a refused text must not reach the engine";

    // The script form is measured the same way (its own length is one less).
    const std::string script = "scrp" + std::string(capacity - 9 - 4, 'b');
    EXPECT_TRUE(c->Execute(zv::FromBytes(script), reply));
    EXPECT_FALSE(c->Execute(zv::FromBytes(script + "b"), reply));
}

TEST_P(EachWay, MutexHeldBrieflyIsWaitedFor)
{
    StartEngine(GetParam());
    ASSERT_TRUE(HoldMutex());
    std::unique_ptr<CaosConnection> c = Connection(GetParam());
    wxString reply;
    const auto t0 = steady_clock::now();
    // Let go well inside the client's half second, leaving room for a busy machine.
    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(milliseconds(100));
            ReleaseMutex();
        });
    EXPECT_TRUE(c->Execute("outv 1", reply));
    const auto waited = steady_clock::now() - t0;
    releaser.join();
    EXPECT_EQ(reply, "outv 1");
    EXPECT_GE(waited, milliseconds(100)) << "the request went in while the mutex was held";
}

INSTANTIATE_TEST_SUITE_P(Ways, EachWay, ::testing::Values(Way::SharedMemory, Way::Cpx),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// --- shared memory only: the mutex and the engine's process ----------------------

// Another client died holding the mutex between two exchanges: this exchange
// fails, but the mutex is given back, so the next one goes through.
TEST_F(LinkTest, AbandonedMutexFailsOnceAndIsReleased)
{
    StartEngine(Way::SharedMemory);
    CaosConnection c(kTestGame);
    wxString reply;
    ASSERT_TRUE(c.Execute("outv 0", reply)); // the engine owes no reply now
    const zvtest::RunResult dead = zvtest::Run({ZVTEST_IPC_PEER, "hold-mutex", kTestGame});
    ASSERT_EQ(dead.status, 0) << dead.errors;
    ASSERT_EQ(dead.output, "held\n");

    zv::ipc::ObjectPtr mutex = zv::ipc::OpenNamedMutex(kMutexName);
    ASSERT_TRUE(mutex);
    reply = "stale";
    EXPECT_FALSE(c.Execute("outv 1", reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(SeenCount(), 1u);
    EXPECT_TRUE(FreeForAnotherThread(mutex.get())) << "the abandoned mutex was not given back";
    EXPECT_TRUE(c.Execute("outv 1", reply));
    EXPECT_EQ(reply, "outv 1");
}

// Another client died waiting for its reply (a client closed while the game
// was busy). The engine still answers it, into the block: that answer is never
// taken for the next client's, and never run as a request.
TEST_F(LinkTest, AReplyOwedToADeadClientIsNotTakenForTheNext)
{
    std::promise<void> go;
    std::shared_future<void> goOn = go.get_future().share();
    StartEngine(Way::SharedMemory, 4096, {},
                [goOn](const Request& r)
                {
                    if (r.text == "outv 99")
                        goOn.wait(); // the game is busy with the dead client's request
                    return Reply{r.text, false};
                });
    const zvtest::RunResult dead =
        zvtest::Run({ZVTEST_IPC_PEER, "send-and-die", kTestGame, "outv 99"});
    ASSERT_EQ(dead.status, 0) << dead.errors;
    ASSERT_EQ(dead.output, "sent\n");

    CaosConnection c(kTestGame);
    bool first = true;
    bool second = false;
    wxString firstReply = "stale";
    wxString secondReply;
    std::thread client(
        [&]
        {
            first = c.Execute("outv 1", firstReply);
            second = c.Execute("outv 2", secondReply);
        });
    // The game finishes the dead client's request only once this client has
    // waited on it a while, as it would while a player's next client starts.
    // (A client that took the block at once would be waiting on its own request
    // by then, and be handed the dead client's reply.)
    while (c.Waiting() < milliseconds(100))
        std::this_thread::sleep_for(milliseconds(1));
    go.set_value();
    client.join();

    EXPECT_FALSE(first);
    EXPECT_TRUE(firstReply.empty());
    EXPECT_TRUE(second);
    EXPECT_EQ(secondReply, "outv 2");
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> lock(m_seenLock);
        for (const Seen& s : m_seen)
            texts.push_back(s.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"outv 99", "outv 2"}));
}

TEST_F(LinkTest, FailedReplyGivesTheMutexBack)
{
    enginesim::Faults f;
    f.replyWithoutNul = true;
    StartEngine(Way::SharedMemory, 256, f);
    zv::ipc::ObjectPtr mutex = zv::ipc::OpenNamedMutex(kMutexName);
    ASSERT_TRUE(mutex);
    CaosConnection c(kTestGame);
    wxString reply;
    EXPECT_FALSE(c.Execute("outv 1", reply));
    EXPECT_TRUE(FreeForAnotherThread(mutex.get())) << "the mutex was kept after the failure";
}

TEST_F(LinkTest, EngineKilledWhileWaitingIsNoticedWithoutATimeOut)
{
    // An engine in its own process that takes the request and never answers.
    zvtest::ChildProcess engine;
    ASSERT_TRUE(StartPeer(engine, {"silent-engine", kTestGame, "4096"}, "ready"))
        << engine.Errors();
    // Opened while the engine lives, to look at the mutex after its end.
    zv::ipc::ObjectPtr mutex = zv::ipc::OpenNamedMutex(kMutexName);
    ASSERT_TRUE(mutex);

    CaosConnection c(kTestGame);
    std::atomic<bool> returned{false};
    bool requestArrived = false;
    bool waitedWhileItLived = false;
    std::thread killer(
        [&]
        {
            requestArrived = engine.WaitForLine("request");
            // No time-out ends the wait while the engine lives: the client
            // still waits when it has waited twice the mutex's half second,
            // the longest time-out it knows.
            while (requestArrived && !returned && c.Waiting() < 2 * milliseconds(kMutexWaitMs))
                std::this_thread::sleep_for(milliseconds(10));
            waitedWhileItLived = requestArrived && !returned;
            // Killed in any case, so that a peer that missed the request cannot
            // leave the client waiting.
            engine.Kill();
        });
    wxString reply = "stale";
    const bool answered = c.Execute("outv 1", reply);
    returned = true;
    killer.join();

    ASSERT_TRUE(requestArrived) << engine.Errors();
    EXPECT_TRUE(waitedWhileItLived) << "the wait ended while the engine lived";
    // The engine's end is what ended it.
    EXPECT_FALSE(answered);
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(c.IsConnected());
    // The client gave the mutex back before closing: it is free, not abandoned.
    EXPECT_TRUE(FreeForAnotherThread(mutex.get()));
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

// A route taken while connected closes the old way; the next request takes the new one.
TEST_F(LinkTest, UseRouteSwitchesWays)
{
    StartEngine(Way::Cpx);
    CaosConnection c(kTestGame);
    wxString reply;
    ASSERT_TRUE(c.Execute("outv 1", reply));
    c.UseRoute(Route(Way::Cpx));
    EXPECT_FALSE(c.IsConnected());
    m_server->faults().cpxCloseAfterHeader = true;
    EXPECT_FALSE(c.Execute("outv 1", reply)) << "the request did not go over CPX";
    c.UseRoute(EngineRoute{});
    EXPECT_TRUE(c.Execute("outv 1", reply));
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

const QueryCase kQueries[] = {
    {"not_running", false, "", "", false, true},
    {"startup", true, "Startup", "0", false, false},
    {"startup_caps", true, "STARTUP", "1", false, true},
    {"startup_lower", true, "startup", "0", false, false},
    {"empty_name", true, "", "0", false, false},
    {"world_marked", true, "Albia", "1", true, true},
    {"world_clear", true, "Albia", "0", true, false},
    {"leading_blank", true, "Albia", " 0", true, true},
    {"leading_zero", true, "Albia", "00", true, true},
    {"error_text", true, "Albia", "Unknown variable", true, true},
};

class GameQueries : public LinkTest,
                    public ::testing::WithParamInterface<std::tuple<QueryCase, Way>>
{
};

TEST_P(GameQueries, AnswerFromReplies)
{
    const QueryCase& q = std::get<0>(GetParam());
    const Way way = std::get<1>(GetParam());
    if (q.engineRuns)
        StartEngine(way, 4096, {},
                    [q](const Request& r)
                    {
                        if (r.text == "outs wnam")
                            return Reply{q.wnam};
                        if (r.text == "outv game \"zorvani_assimilated\"")
                            return Reply{q.mark};
                        return Reply{"unexpected: " + r.text, true};
                    });
    else if (way == Way::Cpx)
        ChooseIdlePort();
    GameLink link;
    link.GetConnection()->UseRoute(Route(way));
    wxString world = "stale";
    EXPECT_EQ(link.GetConnection()->IsWorldLoaded(world), q.worldLoaded);
    EXPECT_EQ(world, q.engineRuns ? wxString(q.wnam) : wxString());
    EXPECT_EQ(link.IsAssimilated(), q.assimilated);
}

INSTANTIATE_TEST_SUITE_P(Replies, GameQueries,
                         ::testing::Combine(::testing::ValuesIn(kQueries),
                                            ::testing::Values(Way::SharedMemory, Way::Cpx)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    NameOf(std::get<1>(info.param));
                         });

} // namespace
