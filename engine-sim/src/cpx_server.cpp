#include "enginesim/cpx_server.h"

#include "enginesim/server.h"
#include "platform/little_endian.h"
#include "platform/shared_block.h"

#include <algorithm>
#include <cstring>

namespace enginesim
{

namespace cpx = zv::cpx;
namespace ipc = zv::ipc;
namespace net = zv::net;
namespace block = zv::block;

const char CpxServer::kVersion[] = "engine-sim CPX server (Zorvani engine stand-in)";

namespace
{

// How long a client may keep the server waiting for its request while the
// server holds the engine's mutex for it. A real proxy waits for ever; the
// stand-in gives up, so one silent client cannot lock every other one out.
constexpr int kClientPatienceMs = 10000;
// A connection that is never answered stays open this long at most (or until
// the client goes): far beyond any client's own time-out.
constexpr int kSilencePatienceMs = 600000;
// Waits on the engine are cut into slices so that Stop() is seen.
constexpr int kSliceMs = 100;

constexpr std::string_view kForward{"cpx-fwd:"};
constexpr std::string_view kVersionCommand{"cpx-ver\n"};
constexpr std::string_view kGamePathCommand{"cpx-gamepath\n"};
constexpr std::string_view kExtensionMark{"cpx-"};

bool StartsWith(const unsigned char* data, std::uint32_t length, std::string_view prefix)
{
    return length >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

// The engine's mutex, given back when the connection is done.
class MutexHold
{
  public:
    explicit MutexHold(ipc::Object* mutex) : m_mutex(mutex) {}
    ~MutexHold()
    {
        if (m_mutex)
            ipc::ReleaseMutex(m_mutex);
    }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

  private:
    ipc::Object* m_mutex;
};

} // namespace

CpxServer::CpxServer(Server& block) : m_block(block) {}

CpxServer::~CpxServer()
{
    Stop();
}

bool CpxServer::Listen(const cpx::Endpoint& endpoint)
{
    Stop();
    m_listener.reset();
    m_port = 0;
    for (const net::Address& address : net::Resolve(endpoint.host, endpoint.port))
    {
        // Waiting clients queue here while one is served.
        m_listener = net::Listen(address, 64);
        if (m_listener)
        {
            m_port = net::LocalPort(m_listener.get());
            return true;
        }
    }
    return false;
}

void CpxServer::Start()
{
    Stop();
    if (!m_listener)
        return;
    m_stop = false;
    m_thread = std::thread(
        [this]
        {
            while (!m_stop)
                if (net::SocketPtr connection = net::Accept(m_listener.get(), net::After(kSliceMs)))
                    Serve(connection.get());
            CloseEngine();
        });
}

void CpxServer::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

cpx::Patience CpxServer::Patience(int ms) const
{
    return cpx::Patience{net::After(ms), &m_stop};
}

bool CpxServer::OpenEngine()
{
    if (m_view)
        return true;
    const std::string& name = m_block.gameName();
    if ((m_mutex = ipc::OpenNamedMutex(name + "_mutex")) &&
        (m_mapping = ipc::OpenNamedMapping(name + "_mem")))
        m_view = ipc::MapView(m_mapping.get(), &m_viewSize);
    if (m_view && m_viewSize >= block::kHeaderSize)
        return true;
    CloseEngine();
    return false;
}

void CpxServer::CloseEngine()
{
    m_view.reset();
    m_viewSize = 0;
    m_mapping.reset();
    m_mutex.reset();
}

void CpxServer::Refuse(net::Socket* connection, const std::string& what, bool headerSent)
{
    if (onRefusal)
        onRefusal(what);
    const std::string data = cpx::ServerErrorData(what);
    const cpx::Header header = cpx::ServerErrorHeader(data.size(), 8192);
    const cpx::Patience patience = Patience(kClientPatienceMs);
    if (!headerSent)
    {
        // A client reads a header before it sends: the faked one stands in for
        // the block's, then the request is taken and dropped.
        if (cpx::SendBlock(connection, header, nullptr, 0, patience) != net::Io::Done)
            return;
        std::uint32_t length = 0;
        if (cpx::ReceiveRequest(connection, nullptr, 0, length, patience) == cpx::RequestIn::Failed)
            return;
    }
    cpx::SendBlock(connection, header, reinterpret_cast<const unsigned char*>(data.data()),
                   data.size(), patience);
}

void CpxServer::Serve(net::Socket* connection)
{
    const Faults faults = m_block.faults();
    if (faults.cpxNeverAnswer)
    {
        cpx::WaitForClientToGo(connection, Patience(kSilencePatienceMs));
        return;
    }
    if (!OpenEngine())
    {
        Refuse(connection, "could not open the engine's objects (engine not running?)", false);
        return;
    }
    ipc::MutexWait wait = ipc::MutexWait::TimedOut;
    while (wait == ipc::MutexWait::TimedOut && !m_stop)
        wait = ipc::WaitMutex(m_mutex.get(), kSliceMs);
    if (wait != ipc::MutexWait::Acquired && wait != ipc::MutexWait::Abandoned)
        return;
    const MutexHold hold(m_mutex.get());

    unsigned char* const view = m_view.get();
    unsigned char* const area = view + block::kHeaderSize;
    const cpx::Header first = cpx::ReadHeader(view);
    if (cpx::SendBlock(connection, first, nullptr, 0, Patience(kClientPatienceMs)) != net::Io::Done)
        return;
    if (faults.cpxCloseAfterHeader)
        return;

    // Requests go no further than the capacity announced, nor the mapping.
    const std::size_t room = std::min<std::size_t>(first.capacity, m_viewSize - block::kHeaderSize);
    std::uint32_t length = 0;
    switch (cpx::ReceiveRequest(connection, area, room, length, Patience(kClientPatienceMs)))
    {
    case cpx::RequestIn::Received:
        break;
    case cpx::RequestIn::TooLong:
        Refuse(connection, "request size exceeds maximum size", true);
        return;
    case cpx::RequestIn::Failed:
        Refuse(connection, "failed to get the request", true);
        return;
    }

    if (StartsWith(area, length, kForward))
    {
        length -= static_cast<std::uint32_t>(kForward.size());
        std::memmove(area, area + kForward.size(), length);
    }
    else if (StartsWith(area, length, kVersionCommand))
    {
        const std::string version = std::string(kVersion) + '\0';
        cpx::Header answer = cpx::ServerErrorHeader(version.size(), first.capacity);
        answer.result = 0;
        cpx::SendBlock(connection, answer, reinterpret_cast<const unsigned char*>(version.data()),
                       version.size(), Patience(kClientPatienceMs));
        return;
    }
    else if (StartsWith(area, length, kGamePathCommand))
    {
        Refuse(connection, "the engine stand-in has no game folder", true);
        return;
    }
    else if (StartsWith(area, length, kExtensionMark))
    {
        Refuse(connection, "Unrecognized CPX extension command.", true);
        return;
    }

    zv::WriteLE32(view + block::kLengthOffset, length);
    // The engine runs in this process: it answers on this thread, through the
    // same steps its serve thread takes after the request event.
    if (!m_block.AnswerInPlace())
    {
        Refuse(connection, "the engine does not answer requests", true);
        return;
    }

    cpx::Header reply = cpx::ReadHeader(view);
    // The engine's own length field, never believed past the mapping. A
    // claimed length goes out with as much of the area as it claims and the
    // mapping holds, so a client that believed it would find a whole reply.
    if (faults.cpxClaimedLength)
        reply.length = faults.cpxClaimedLength;
    const std::size_t size = std::min<std::size_t>(reply.length, m_viewSize - block::kHeaderSize);
    if (!faults.cpxClaimedLength)
        reply.length = static_cast<std::uint32_t>(size);
    cpx::SendBlock(connection, reply, area, faults.cpxCloseHalfway ? size / 2 : size,
                   Patience(kClientPatienceMs));
}

} // namespace enginesim
