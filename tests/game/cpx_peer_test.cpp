// The client's side of CPX against peers that misbehave on purpose: a scripted
// server on the loopback says exactly the bytes a case gives. What the user
// learns (caos's one line on stderr, the window's log line once per reason)
// and what such a peer can cost the client (time, memory).
#include "game/caos_connection.h"
#include "platform/cpx.h"
#include "platform/little_endian.h"
#include "platform/shared_block.h"
#include "platform/tcp_socket.h"
#include "platform/text_bytes.h"
#include "support/captured_log.h"
#include "support/child_process.h"
#include "ways.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

// The largest single allocation the watching thread makes, for the memory
// bounds below. Every allocation of the program comes through here; only the
// watching thread's are counted.
namespace
{
thread_local bool t_watching = false;
thread_local std::size_t t_largest = 0;

void* Allocate(std::size_t size)
{
    if (t_watching && size > t_largest)
        t_largest = size;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{

namespace cpx = zv::cpx;
namespace net = zv::net;

// A block header as a server sends it.
std::string Header(std::uint32_t length, std::uint32_t capacity, std::uint32_t result = 0,
                   const char* magic = "c2e@")
{
    cpx::Header h;
    std::memcpy(h.magic.data(), magic, 4);
    h.result = result;
    h.length = length;
    h.capacity = capacity;
    std::string bytes(cpx::kHeaderSize, '\0');
    cpx::WriteHeader(h, reinterpret_cast<unsigned char*>(&bytes[0]));
    return bytes;
}

// The server's own failure the protocol's way: its faked header twice, the text after.
std::string ServerError(const std::string& text)
{
    const std::string data = "caosprox: " + text + '\0';
    const std::string header = Header(static_cast<std::uint32_t>(data.size()), 8192, 1);
    return header + header + data;
}

// What a scripted peer does with each connection: sends first, reads the
// request when it is told to, sends after, then closes or stays silent until
// the client goes.
struct Script
{
    std::string first;
    bool readsRequest = false;
    std::string after;
    bool staysOpen = false;
};

// A CPX server on the loopback that follows a script, connection after connection.
class ScriptedPeer
{
  public:
    explicit ScriptedPeer(Script script, std::uint16_t port = 0) : m_script(std::move(script))
    {
        m_listener = net::Listen(net::Resolve("127.0.0.1", port).at(0), 8);
        m_port = m_listener ? net::LocalPort(m_listener.get()) : 0;
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedPeer()
    {
        m_stop = true;
        m_thread.join();
    }
    std::uint16_t port() const { return m_port; }

  private:
    void Run()
    {
        while (!m_stop)
        {
            net::SocketPtr c = net::Accept(m_listener.get(), net::After(50));
            if (!c)
                continue;
            net::SendAll(c.get(), m_script.first.data(), m_script.first.size(), net::After(10000));
            if (m_script.readsRequest)
            {
                unsigned char word[4];
                if (net::ReceiveAll(c.get(), word, 4, net::After(10000)) == net::Io::Done)
                {
                    std::string request(zv::ReadLE32(word), '\0');
                    net::ReceiveAll(c.get(), &request[0], request.size(), net::After(10000));
                }
            }
            net::SendAll(c.get(), m_script.after.data(), m_script.after.size(), net::After(10000));
            while (m_script.staysOpen && !m_stop)
            {
                char sink[256];
                const net::Io io = net::ReceiveAll(c.get(), sink, sizeof sink, net::After(50));
                if (io == net::Io::Closed || io == net::Io::Failed)
                    break;
            }
        }
    }

    Script m_script;
    net::SocketPtr m_listener;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

const Script kAnswersSeven{Header(0, 4096), true, Header(2, 4096) + std::string("7\0", 2)};

// --- what caos says ------------------------------------------------------------

struct PeerCase
{
    const char* name;
    Script script;
    bool listening;   // false: nothing listens on the port
    std::string said; // the line on stderr, after "caos: " and the server's address
};

void PrintTo(const PeerCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kMutexText = "could not open mutex (game not running/detection failed?)";

// clang-format off
const PeerCase kPeerCases[] = {
    // Refused at once: the reason names no time-out, so none had to pass.
    {"nothing_listens", {}, false, " is not listening (connection refused)"},
    {"silent_after_connecting", {"", false, "", true}, true,
     " sent no header within 2 s (engine busy, or no CPX server there)"},
    {"closes_before_its_header", {"c2e", false, "", false}, true,
     " closed the connection before its header"},
    // The community's server with no game beside it.
    {"server_error_before_the_header", {ServerError(kMutexText).substr(0, 24), true,
      ServerError(kMutexText).substr(24), false}, true, " says: " + kMutexText},
    {"server_error_after_the_header", {Header(0, 4096), true,
      ServerError("game closed during request").substr(24), false}, true,
     " says: game closed during request"},
    // Control bytes in a peer's text do not reach the terminal or the log as such.
    {"server_text_with_a_line_break", {Header(0, 4096), true,
      ServerError("one\nforged line\x1b[2J").substr(24), false}, true,
     " says: one?forged line?[2J"},
    {"wrong_magic", {Header(0, 4096, 0, "c2e#"), false, "", false}, true,
     " sent a block header without the engine's mark \"c2e@\" (another engine, or not an engine)"},
    {"reply_stops_short", {Header(0, 4096), true, Header(11, 4096) + "7abc", false}, true,
     ": the connection ended after 4 of its 11 data bytes"},
    {"reply_beyond_the_capacity", {Header(0, 4096), true, Header(4097, 4096), false}, true,
     ": it claims 4097 data bytes, beyond the capacity announced"},
    {"reply_beyond_any_client_bound", {Header(0, 0xFFFFFFFFu), true, Header(0xFFFFFFF0u, 0xFFFFFFFFu), false},
     true, ": it claims 4294967280 data bytes, beyond the 67108864 a client takes"},
    {"reply_without_nul", {Header(0, 4096), true, Header(3, 4096) + "abc", false}, true,
     ": no NUL in its 3 data bytes"},
    {"reply_header_not_a_block", {Header(0, 4096), true, Header(2, 4096, 0, "HTTP") + "7", false},
     true, ": its header lacks the engine's mark \"c2e@\""},
    {"connection_ends_before_the_reply", {Header(0, 4096), true, "", false}, true,
     ": the connection ended before the reply's header"},
};
// clang-format on

class CaosAgainstPeer : public ::testing::TestWithParam<PeerCase>
{
};

TEST_P(CaosAgainstPeer, SaysWhyInOneLine)
{
    const PeerCase& c = GetParam();
    std::unique_ptr<ScriptedPeer> peer;
    std::uint16_t port = zvtest::IdleLoopbackPort();
    if (c.listening)
    {
        peer = std::make_unique<ScriptedPeer>(c.script);
        port = peer->port();
    }
    ASSERT_NE(port, 0);
    const zvtest::RunResult r =
        zvtest::Run({CAOS_TOOL_PATH, "--cpx", std::to_string(port), "outv 1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
    const std::string server = "the CPX server at 127.0.0.1:" + std::to_string(port);
    const bool aboutTheReply = c.said.rfind(": ", 0) == 0;
    EXPECT_EQ(r.errors, "caos: " + (aboutTheReply ? "a broken reply from " + server : server) +
                            c.said + "\n");
}

INSTANTIATE_TEST_SUITE_P(Peers, CaosAgainstPeer, ::testing::ValuesIn(kPeerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaosAgainstPeerText, TooLongForTheServersBufferIsSaidBeforeAnythingIsSent)
{
    // Room for 3 bytes of text: 12 minus the command form's prefix and NUL.
    const ScriptedPeer peer({Header(0, 12), false, "", false});
    const zvtest::RunResult r =
        zvtest::Run({CAOS_TOOL_PATH, "--cpx", std::to_string(peer.port()), "outv 1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors,
              "caos: the text is too long for the CPX server's buffer (6 bytes, room for 3)\n");
}

TEST(CaosAgainstPeerText, HostThatCannotBeFoundIsNamed)
{
    const zvtest::RunResult r =
        zvtest::Run({CAOS_TOOL_PATH, "--cpx", "no-such-host.invalid:19960", "outv 1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.errors.rfind("caos: the CPX server's host \"no-such-host.invalid\" cannot be found", 0),
        0u)
        << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1);
}

// --- what the window's log says ----------------------------------------------------

// One line per change of reason, not one per poll; after an answer the same
// reason is news again.
TEST(CpxLinkLog, OneLinePerChangeOfReason)
{
    const std::uint16_t port = zvtest::IdleLoopbackPort();
    ASSERT_NE(port, 0);
    CaosConnection connection("Docking Station", zvtest::CpxRoute(port));
    const std::string server = "Engine link: the CPX server at 127.0.0.1:" + std::to_string(port);
    zvtest::CapturedLog log;
    wxString reply;

    const auto poll = [&](int times)
    {
        for (int i = 0; i < times; ++i)
            EXPECT_FALSE(connection.Execute("outs wnam", reply));
    };
    poll(3);
    {
        const ScriptedPeer noGame({ServerError(kMutexText).substr(0, 24), true,
                                   ServerError(kMutexText).substr(24), false},
                                  port);
        poll(3);
    }
    {
        const ScriptedPeer game(kAnswersSeven, port);
        EXPECT_TRUE(connection.Execute("outv 7", reply));
        EXPECT_EQ(reply, "7");
        EXPECT_EQ(connection.LastFailure().kind, LinkFailure::Kind::None);
    }
    poll(2);

    const std::vector<wxString> expected = {
        server + " is not listening (connection refused)",
        server + " says: " + kMutexText,
        server + " is not listening (connection refused)",
    };
    EXPECT_EQ(log.lines, expected);
}

// Over shared memory the window's status already says whether the game runs;
// the reason is kept for the caller, but nothing is logged for it.
TEST(CpxLinkLog, SharedMemoryFailuresAreKeptButNotLogged)
{
    CaosConnection connection("No Such Game Anywhere");
    zvtest::CapturedLog log;
    wxString reply;
    EXPECT_FALSE(connection.Execute("outv 1", reply));
    EXPECT_EQ(connection.LastFailure().kind, LinkFailure::Kind::NotRunning);
    EXPECT_EQ(connection.LastFailureText(), "the engine \"No Such Game Anywhere\" is not running");
    EXPECT_TRUE(log.lines.empty());
}

// --- what a peer can cost ------------------------------------------------------------

// A reply header may claim up to the client's bound. The client holds only
// what has come, whether the peer then stalls until the reply time-out or
// closes; before, the claimed 64 MiB were reserved at once and held for the
// whole wait.
TEST(CpxPeerCost, ClaimedReplyLengthIsNotAllocatedAhead)
{
    const std::uint32_t claim = cpx::kMaxDataLength;
    const std::string some(100000, 'x');
    for (const bool stalls : {true, false})
    {
        SCOPED_TRACE(stalls ? "stalls" : "closes");
        const ScriptedPeer peer(
            {Header(0, 0xFFFFFFFFu), true, Header(claim, 0xFFFFFFFFu) + some, stalls});
        cpx::Timeouts timeouts;
        timeouts.replyMs = 300; // the stall ends here, not after half a minute
        CaosConnection connection("Docking Station", zvtest::CpxRoute(peer.port(), timeouts));
        wxString reply;
        t_largest = 0;
        t_watching = true;
        const bool answered = connection.Execute("outv 1", reply);
        t_watching = false;
        EXPECT_FALSE(answered);
        EXPECT_EQ(connection.LastFailure().kind,
                  stalls ? LinkFailure::Kind::ReplyTimedOut : LinkFailure::Kind::BrokenReply);
        EXPECT_LT(t_largest, std::size_t(1) << 20) << "for a claim of " << claim << " bytes";
    }
}

// The bytes that do come are taken whole, however large within the bound.
TEST(CpxPeerCost, LargeReplyArrivesWhole)
{
    std::string text(3000000, 'z');
    text[0] = 'a';
    text[text.size() - 1] = 'b';
    const ScriptedPeer peer(
        {Header(0, 0xFFFFFFFFu), true,
         Header(static_cast<std::uint32_t>(text.size() + 1), 0xFFFFFFFFu) + text + '\0', false});
    CaosConnection connection("Docking Station", zvtest::CpxRoute(peer.port()));
    wxString reply;
    ASSERT_TRUE(connection.Execute("outv 1", reply)) << connection.LastFailureText();
    EXPECT_EQ(zv::ToBytes(reply), text);
}

} // namespace
