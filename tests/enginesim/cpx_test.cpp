// The stand-in's CPX server seen byte by byte from a client that does each
// step of the protocol by hand: the header it sends first, the reply, its own
// failures told as engine errors, several connections at once, what a peer's
// bytes get, and each CPX fault switch. How the client's link takes these is the connection's test
// (tests/game).
#include "enginesim/cpx_server.h"
#include "enginesim/engine.h"
#include "enginesim/server.h"
#include "platform/cpx.h"
#include "platform/engine_ipc.h"
#include "platform/little_endian.h"
#include "platform/shared_block.h"
#include "platform/tcp_socket.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace
{

namespace cpx = zv::cpx;
namespace net = zv::net;
using enginesim::CpxServer;
using enginesim::Engine;
using enginesim::Server;

std::string UniqueGame()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("CPX ") + info->test_suite_name() + " " + info->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

// A command-form request's bytes.
std::string Command(const std::string& caos)
{
    return zv::block::RequestBytes(caos);
}

// A request's length word.
std::string LengthWord(std::uint32_t length)
{
    std::string word(4, '\0');
    zv::WriteLE32(reinterpret_cast<unsigned char*>(&word[0]), length);
    return word;
}

// One connection driven by hand.
class RawClient
{
  public:
    explicit RawClient(std::uint16_t port)
        : m_socket(net::Connect(net::Resolve("127.0.0.1", port), net::After(10000)))
    {
    }
    bool Connected() const { return m_socket != nullptr; }

    // The next header; the result says whether a whole one came in time.
    net::Io ReadHeader(cpx::Header& header, int ms = 10000)
    {
        unsigned char bytes[cpx::kHeaderSize];
        const net::Io io = net::ReceiveAll(m_socket.get(), bytes, sizeof bytes, net::After(ms));
        if (io == net::Io::Done)
            header = cpx::ReadHeader(bytes);
        return io;
    }
    // The request: its length word, then its bytes.
    bool Send(const std::string& request)
    {
        return SendRaw(LengthWord(static_cast<std::uint32_t>(request.size())) + request);
    }
    // Bytes as they are.
    bool SendRaw(const std::string& bytes)
    {
        return net::SendAll(m_socket.get(), bytes.data(), bytes.size(), net::After(10000)) ==
               net::Io::Done;
    }
    // Up to size bytes; data holds those that came.
    net::Io Read(std::string& data, std::size_t size, int ms = 10000)
    {
        data.assign(size, '\0');
        std::size_t got = 0;
        const net::Io io = net::ReceiveAll(m_socket.get(), &data[0], size, net::After(ms), &got);
        data.resize(got);
        return io;
    }
    void Close() { m_socket.reset(); }

  private:
    net::SocketPtr m_socket;
};

// What a whole exchange brought back.
struct Seen
{
    cpx::Header first;
    cpx::Header reply;
    std::string data;
    net::Io dataIo = net::Io::Failed;
    bool complete = false; // both headers came
};

Seen Exchange(std::uint16_t port, const std::string& request)
{
    Seen seen;
    RawClient client(port);
    if (!client.Connected() || client.ReadHeader(seen.first) != net::Io::Done ||
        !client.Send(request) || client.ReadHeader(seen.reply) != net::Io::Done)
        return seen;
    seen.complete = true;
    seen.dataIo = client.Read(seen.data, seen.reply.length);
    return seen;
}

// The engine and its block in this process, with the CPX server in front.
class CpxStandIn : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        m_cpx.reset();
        if (m_server)
            m_server->Close();
        m_engine.AttachServer(nullptr);
    }

    // running: whether the engine's objects exist behind the CPX server.
    void Serve(bool running = true, std::uint32_t capacity = 4096)
    {
        m_server = std::make_unique<Server>(UniqueGame(), capacity);
        if (running)
        {
            ASSERT_TRUE(m_server->Open());
            m_engine.AttachServer(m_server.get());
            m_server->Start(m_engine.AsHandler());
        }
        m_cpx = std::make_unique<CpxServer>(*m_server);
        ASSERT_TRUE(m_cpx->Listen({"127.0.0.1", 0}));
        m_cpx->Start();
    }
    std::uint16_t Port() const { return m_cpx->port(); }

    Engine m_engine;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<CpxServer> m_cpx;
};

// --- the protocol --------------------------------------------------------------

TEST_F(CpxStandIn, HeaderIsTheBlocksAndTheReplyItsHeaderAndData)
{
    Serve();
    const Seen seen = Exchange(Port(), Command("outs \"hi\" outv 1"));
    ASSERT_TRUE(seen.complete);
    EXPECT_EQ(std::memcmp(seen.first.magic.data(), "c2e@", 4), 0);
    EXPECT_EQ(seen.first.pid, zv::ipc::CurrentProcessId());
    EXPECT_EQ(seen.first.capacity, 4096u);
    EXPECT_EQ(seen.reply.result, 0u);
    EXPECT_EQ(seen.reply.capacity, 4096u);
    ASSERT_EQ(seen.dataIo, net::Io::Done);
    EXPECT_EQ(seen.data, std::string("hi1\0", 4));
    EXPECT_EQ(seen.reply.length, 4u);
    // The block's header now is what the reply's header was.
    EXPECT_EQ(zv::ReadLE32(m_server->block() + zv::block::kLengthOffset), 4u);
}

// The engine answers a CPX request on the CPX server's thread; the block's
// result event, which no one waits on then, must not be left set for the next
// client of the block.
TEST_F(CpxStandIn, AnswerLeavesTheResultEventClear)
{
    Serve();
    ASSERT_TRUE(Exchange(Port(), Command("outv 1")).complete);
    const zv::ipc::ObjectPtr result =
        zv::ipc::OpenNamedEvent(zv::block::NamesFor(UniqueGame()).result);
    ASSERT_TRUE(result);
    EXPECT_FALSE(zv::ipc::WaitEvent(result.get(), 0));
}

// The small questions community tools ask first, and an engine error, over CPX.
TEST_F(CpxStandIn, FirstQuestionsOfCommunityToolsAreAnswered)
{
    Serve();
    const struct
    {
        const char* caos;
        std::string reply;
        std::uint32_t result;
    } cases[] = {
        // clang-format off
        {"outs gnam", UniqueGame(), 0},
        {"outv vmjr", "2", 0},
        {"outv vmnr", "0", 0},
        {"outs modu", "engine-sim 2.0", 0},
        {"frob", "Unknown command", 1},
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.caos);
        const Seen seen = Exchange(Port(), Command(c.caos));
        ASSERT_TRUE(seen.complete);
        EXPECT_EQ(seen.reply.result, c.result);
        EXPECT_EQ(seen.data.substr(0, c.reply.size()), c.reply);
        EXPECT_EQ(seen.data.back(), '\0');
    }
}

TEST_F(CpxStandIn, ExtensionCommands)
{
    Serve();
    Seen seen = Exchange(Port(), "cpx-ver\n");
    ASSERT_TRUE(seen.complete);
    EXPECT_EQ(seen.reply.result, 0u);
    EXPECT_EQ(seen.data, std::string(CpxServer::kVersion) + '\0');

    // Forwarded as if the prefix were not there.
    seen = Exchange(Port(), "cpx-fwd:" + Command("outs gnam"));
    ASSERT_TRUE(seen.complete);
    EXPECT_EQ(seen.reply.result, 0u);
    EXPECT_EQ(seen.data, UniqueGame() + '\0');
}

// The server's own failures: an engine error whose text starts "caosprox: ",
// with no process id; the faked header comes twice when the block's header
// could not be sent, so a client that reads a header before it sends still
// gets one.
struct RefusalCase
{
    const char* name;
    bool engineRuns;
    std::string request;
    const char* text;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class Refusal : public CpxStandIn, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(Refusal, LooksLikeAnEngineError)
{
    const RefusalCase& c = GetParam();
    Serve(c.engineRuns);
    const Seen seen = Exchange(Port(), c.request);
    ASSERT_TRUE(seen.complete);
    const std::string expected = std::string("caosprox: ") + c.text + '\0';
    EXPECT_EQ(seen.data, expected);
    EXPECT_EQ(seen.reply.result, 1u);
    EXPECT_EQ(seen.reply.pid, 0u);
    EXPECT_EQ(seen.reply.length, expected.size());
    EXPECT_EQ(std::memcmp(seen.reply.magic.data(), "c2e@", 4), 0);
    if (!c.engineRuns)
    {
        EXPECT_EQ(seen.first.result, 1u);
        EXPECT_EQ(seen.first.length, expected.size());
    }
    // The server goes on with the next client.
    if (c.engineRuns)
    {
        EXPECT_EQ(Exchange(Port(), Command("outv 7")).data, std::string("7\0", 2));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ServerFailures, Refusal,
    ::testing::Values(RefusalCase{"no_engine", false, Command("outv 1"),
                                  "could not open the engine's objects (engine not running?)"},
                      RefusalCase{"request_beyond_the_capacity", true, std::string(4097, 'x'),
                                  "request size exceeds maximum size"},
                      RefusalCase{"game_path", true, "cpx-gamepath\n",
                                  "the engine stand-in has no game folder"},
                      RefusalCase{"unknown_extension", true, "cpx-frob\n",
                                  "Unrecognized CPX extension command."}),
    [](const auto& info) { return std::string(info.param.name); });

// The stand-in told to stop while it holds back the reply a CPX peer waits for
// (its reply delay): the engine stops first and cuts the delay short, so the
// CPX server stops at once too, and the peer hears that no answer comes.
TEST_F(CpxStandIn, StoppingCutsAHeldReplyShort)
{
    m_server = std::make_unique<Server>(UniqueGame(), 4096);
    ASSERT_TRUE(m_server->Open());
    m_server->faults().replyDelayMs = 600000;
    std::promise<void> running;
    std::once_flag once;
    m_server->Start(
        [&](const enginesim::Request&)
        {
            std::call_once(once, [&] { running.set_value(); });
            return enginesim::Reply{"1", false};
        });
    m_cpx = std::make_unique<CpxServer>(*m_server);
    ASSERT_TRUE(m_cpx->Listen({"127.0.0.1", 0}));
    m_cpx->Start();
    std::future<Seen> peer = std::async(std::launch::async, [port = Port()]
                                        { return Exchange(port, Command("outv 1")); });
    running.get_future().wait(); // the request ran; its reply is held back now

    std::future<void> stopped = std::async(std::launch::async,
                                           [this]
                                           {
                                               m_server->Stop();
                                               m_cpx->Stop();
                                           });
    // A guard far below the delay: only a stop that waited the delay out reaches it.
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(120)), std::future_status::ready)
        << "the held reply kept the stand-in from stopping";
    const Seen seen = peer.get();
    ASSERT_TRUE(seen.complete);
    EXPECT_EQ(seen.reply.result, 1u);
    EXPECT_EQ(seen.data, std::string("caosprox: the engine does not answer requests\0", 46));
}

// Each connection is read on its own: five that connect and then say
// nothing keep neither a good client nor a shared-memory client waiting, and
// each is still served when it does send. Before, the first idle connection
// held the engine's mutex for 10 s and the others queued behind it.
TEST_F(CpxStandIn, IdleConnectionsKeepNoOneWaiting)
{
    Serve();
    // Each idle connection's request, of which it sends half the length word, then nothing.
    const auto request = [](std::size_t i) { return Command("outv " + std::to_string(i)); };
    const std::string word = LengthWord(static_cast<std::uint32_t>(request(0).size()));
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 5; ++i)
    {
        idle.push_back(std::make_unique<RawClient>(Port()));
        cpx::Header header;
        ASSERT_EQ(idle.back()->ReadHeader(header), net::Io::Done) << "idle connection " << i;
        ASSERT_TRUE(idle.back()->SendRaw(word.substr(0, 2)));
    }

    const zv::ipc::ObjectPtr mutex =
        zv::ipc::OpenNamedMutex(zv::block::NamesFor(UniqueGame()).mutex);
    ASSERT_TRUE(mutex);
    EXPECT_EQ(zv::ipc::WaitMutex(mutex.get(), 0), zv::ipc::MutexWait::Acquired)
        << "an idle CPX connection holds the engine's mutex";
    zv::ipc::ReleaseMutex(mutex.get());

    const Seen good = Exchange(Port(), Command("outv 2"));
    ASSERT_TRUE(good.complete);
    EXPECT_EQ(good.data, std::string("2\0", 2));

    // Had the good client waited for their time-outs, these would have been
    // refused ("failed to get the request") by now.
    for (std::size_t i = 0; i < idle.size(); ++i)
    {
        ASSERT_TRUE(idle[i]->SendRaw(word.substr(2) + request(i)));
        cpx::Header reply;
        ASSERT_EQ(idle[i]->ReadHeader(reply), net::Io::Done);
        std::string data;
        EXPECT_EQ(idle[i]->Read(data, reply.length), net::Io::Done);
        EXPECT_EQ(data, std::to_string(i) + '\0');
    }
}

// A connection that stays silent past its time is told so and let go, whether
// it sent nothing after the header or stopped inside its request.
TEST_F(CpxStandIn, SilentConnectionIsRefusedAndLetGo)
{
    Serve();
    m_cpx->clientPatienceMs = 200;
    const std::string request = Command("outv 1");
    for (const std::string& sent :
         {std::string(), LengthWord(static_cast<std::uint32_t>(request.size())) + "exe"})
    {
        SCOPED_TRACE(sent.size());
        RawClient client(Port());
        cpx::Header header;
        ASSERT_EQ(client.ReadHeader(header), net::Io::Done);
        ASSERT_TRUE(client.SendRaw(sent));
        ASSERT_EQ(client.ReadHeader(header, 30000), net::Io::Done);
        std::string data;
        EXPECT_EQ(client.Read(data, header.length), net::Io::Done);
        EXPECT_EQ(data, std::string("caosprox: failed to get the request\0", 36));
        EXPECT_EQ(header.result, 1u);
        EXPECT_EQ(client.Read(data, 1, 30000), net::Io::Closed);
    }
}

// What a peer's bytes after the header get. A length that cannot be taken is
// answered from its word alone, at once: the client sends no more, and an
// answer that waited for the idle time-out would read "failed to get the request".
TEST_F(CpxStandIn, PeerBytesAndTheirAnswers)
{
    Serve();
    const struct
    {
        const char* name;
        std::string bytes;
        std::uint32_t result;
        std::string data;
    } cases[] = {
        {"negative_length", LengthWord(0xFFFFFFFFu), 1, "caosprox: request size under 0"},
        {"largest_negative_length", LengthWord(0x80000000u), 1, "caosprox: request size under 0"},
        {"length_beyond_the_capacity", LengthWord(100u << 20), 1,
         "caosprox: request size exceeds maximum size"},
        // The community server's "cpx-fwd:" shifts the text and keeps the
        // old length: the engine reads up to the NUL.
        {"old_bytes_after_the_nul", LengthWord(23) + std::string("execute\noutv 7\0\noutv 7\0", 23),
         0, "7"},
        {"forwarded_with_its_own_nul",
         LengthWord(23) + std::string("cpx-fwd:execute\noutv 5\0", 23), 0, "5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RawClient client(Port());
        cpx::Header header;
        ASSERT_EQ(client.ReadHeader(header), net::Io::Done);
        ASSERT_TRUE(client.SendRaw(c.bytes));
        ASSERT_EQ(client.ReadHeader(header), net::Io::Done);
        std::string data;
        EXPECT_EQ(client.Read(data, header.length), net::Io::Done);
        EXPECT_EQ(header.result, c.result);
        EXPECT_EQ(data, c.data + '\0');
    }
}

// --- the CPX fault switches -----------------------------------------------------

enum class CpxFault
{
    CloseAfterHeader,
    CloseHalfway,
    NeverAnswer,
    ClaimedLength
};

struct CpxSwitch
{
    const char* name;
    CpxFault fault;
    std::vector<std::string> option;
    const char* scenario;
    const char* control;
};

void PrintTo(const CpxSwitch& s, std::ostream* os)
{
    *os << s.name;
}

const CpxSwitch kCpxSwitches[] = {
    {"close_after_header",
     CpxFault::CloseAfterHeader,
     {"--cpx-close-after-header"},
     R"("cpxCloseAfterHeader": true)",
     "zvsim fault \"cpxheader\" 1"},
    {"close_halfway",
     CpxFault::CloseHalfway,
     {"--cpx-close-halfway"},
     R"("cpxCloseHalfway": true)",
     "zvsim fault \"cpxhalf\" 1"},
    {"never_answer",
     CpxFault::NeverAnswer,
     {"--cpx-never-answer"},
     R"("cpxNeverAnswer": true)",
     "zvsim fault \"cpxmute\" 1"},
    {"claimed_length",
     CpxFault::ClaimedLength,
     {"--cpx-claim-length", "70000"},
     R"("cpxClaimedLength": 70000)",
     "zvsim fault \"cpxlength\" 70000"},
};

void ExpectInEffect(CpxFault fault, std::uint16_t port)
{
    RawClient client(port);
    ASSERT_TRUE(client.Connected());
    cpx::Header header;
    if (fault == CpxFault::NeverAnswer)
    {
        // Nothing comes, however long a client would wait; 300 ms stand for that.
        EXPECT_EQ(client.ReadHeader(header, 300), net::Io::TimedOut);
        return;
    }
    ASSERT_EQ(client.ReadHeader(header), net::Io::Done);
    ASSERT_TRUE(client.Send(Command("outs \"abcdefgh\"")));
    if (fault == CpxFault::CloseAfterHeader)
    {
        EXPECT_EQ(client.ReadHeader(header), net::Io::Closed);
        return;
    }
    ASSERT_EQ(client.ReadHeader(header), net::Io::Done);
    std::string data;
    if (fault == CpxFault::CloseHalfway)
    {
        EXPECT_EQ(header.length, 9u);
        EXPECT_EQ(client.Read(data, header.length), net::Io::Closed);
        EXPECT_EQ(data, "abcd");
        return;
    }
    EXPECT_EQ(header.length, 70000u);
    // As much of the data area follows as the claim and the area allow, then the end.
    client.Read(data, header.length);
    EXPECT_EQ(data.substr(0, 9), std::string("abcdefgh\0", 9));
}

// The engine-sim program serving CPX too, started up to its "ready" line.
class CpxChild
{
  public:
    ~CpxChild()
    {
        if (m_process.Running())
        {
            m_process.Terminate();
            m_process.WaitFor(30000);
        }
    }
    bool Start(std::vector<std::string> args)
    {
        zvtest::ChildOptions options;
        options.args = {ENGINE_SIM_PATH, "--game", UniqueGame(), "--cpx", "0"};
        options.args.insert(options.args.end(), args.begin(), args.end());
        if (!m_process.Start(options) || !m_process.WaitForLine("ready"))
            return false;
        // "cpx HOST:PORT" comes before "ready".
        const std::string out = m_process.Output();
        const std::string mark = "cpx 127.0.0.1:";
        const std::size_t at = out.find(mark);
        if (at == std::string::npos)
            return false;
        m_port = static_cast<std::uint16_t>(std::stoi(out.substr(at + mark.size())));
        return true;
    }
    std::uint16_t port() const { return m_port; }
    std::string Errors() const { return m_process.Errors(); }
    zvtest::ChildProcess& process() { return m_process; }

  private:
    zvtest::ChildProcess m_process;
    std::uint16_t m_port = 0;
};

class CpxSwitches : public CpxStandIn, public ::testing::WithParamInterface<CpxSwitch>
{
};

TEST_P(CpxSwitches, CommandLineOption)
{
    CpxChild child;
    ASSERT_TRUE(child.Start(GetParam().option)) << child.Errors();
    ExpectInEffect(GetParam().fault, child.port());
}

TEST_P(CpxSwitches, ScenarioEntry)
{
    zvtest::TempDir dir;
    const auto scenario =
        dir.Write("world.json", std::string(R"({"transport": {)") + GetParam().scenario + "}}");
    CpxChild child;
    ASSERT_TRUE(child.Start({"--scenario", scenario.string()})) << child.Errors();
    ExpectInEffect(GetParam().fault, child.port());
}

TEST_P(CpxSwitches, ControlCommandOverCpx)
{
    Serve();
    const Seen seen = Exchange(Port(), Command(std::string(GetParam().control) + " outv 7"));
    ASSERT_TRUE(seen.complete);
    EXPECT_EQ(seen.data, std::string("7\0", 2));
    ExpectInEffect(GetParam().fault, Port());
}

INSTANTIATE_TEST_SUITE_P(Switches, CpxSwitches, ::testing::ValuesIn(kCpxSwitches),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the program ---------------------------------------------------------------

// Beside its block, on the loopback address unless told otherwise; the log
// shows the requests that came over CPX like any others, and "zvsim quit"
// sent that way stops the program as it does over the block.
TEST(CpxProgram, ServesBesideItsBlockAndLogs)
{
    zvtest::TempDir dir;
    const std::string log = (dir.path() / "engine.log").string();
    CpxChild child;
    ASSERT_TRUE(child.Start({"--log", log})) << child.Errors();
    const Seen seen = Exchange(child.port(), Command("outs wnam"));
    ASSERT_TRUE(seen.complete);
    EXPECT_EQ(seen.data, std::string("Startup\0", 8));
    EXPECT_EQ(seen.first.pid, static_cast<std::uint32_t>(child.process().Id()));

    EXPECT_TRUE(Exchange(child.port(), Command("zvsim quit")).complete);
    EXPECT_EQ(child.process().WaitFor(30000), 0);
    const std::string text = zvtest::TempDir::Read(log);
    EXPECT_NE(text.find("serving CPX on 127.0.0.1:" + std::to_string(child.port())),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("request command form, length 18: \"outs wnam\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("engine-sim stopped"), std::string::npos) << text;
}

// A port it cannot have is named with the system's reason.
TEST(CpxProgram, PortInUseIsSaidWithTheSystemsReason)
{
    const net::SocketPtr taken = net::Listen(net::Resolve("127.0.0.1", 0).at(0), 1);
    ASSERT_TRUE(taken);
    const std::string endpoint = "127.0.0.1:" + std::to_string(net::LocalPort(taken.get()));
    const zvtest::RunResult r =
        zvtest::Run({ENGINE_SIM_PATH, "--game", UniqueGame(), "--no-log", "--cpx", endpoint});
    EXPECT_EQ(r.status, 1);
    const std::string said = "engine-sim: cannot serve CPX on " + endpoint + ": ";
    ASSERT_EQ(r.errors.rfind(said, 0), 0u) << r.errors;
    EXPECT_GT(r.errors.size(), said.size() + 1) << "no reason after the colon";
}

TEST(CpxProgram, BadEndpointEndsWithStatusTwo)
{
    for (const char* bad : {"abc", "70000", "host:", "1:2:3"})
    {
        const zvtest::RunResult r = zvtest::Run({ENGINE_SIM_PATH, "--cpx", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.errors.find("--cpx"), std::string::npos) << r.errors;
    }
}

} // namespace
