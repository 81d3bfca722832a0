#include "enginesim/cpx_server.h"

#include "enginesim/server.h"
#include "platform/little_endian.h"
#include "platform/shared_block.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

namespace enginesim
{

namespace cpx = zv::cpx;
namespace ipc = zv::ipc;
namespace net = zv::net;
namespace block = zv::block;

const char CpxServer::kVersion[] = "engine-sim CPX server (Zorvani engine stand-in)";

namespace
{

// How long a client may take to read an answer. (How long it may take to
// send its request is clientPatienceMs: a proxy beside the game waits for
// ever, holding the engine's mutex; here a silent client holds only its own
// connection, and is let go after that so that it does not hold it for ever.)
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

bool StartsWith(const std::string& data, std::string_view prefix)
{
    return data.compare(0, prefix.size(), prefix) == 0;
}

// The engine's mutex, given back when the step that took it is done.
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

bool CpxServer::Listen(const cpx::Endpoint& endpoint, std::string* why)
{
    Stop();
    m_listener.reset();
    m_port = 0;
    std::string reason;
    const std::vector<net::Address> addresses = net::Resolve(endpoint.host, endpoint.port, &reason);
    for (const net::Address& address : addresses)
    {
        // Connections beyond those being served wait here.
        m_listener = net::Listen(address, static_cast<int>(kMostConnections), &reason);
        if (m_listener)
        {
            m_port = net::LocalPort(m_listener.get());
            return true;
        }
    }
    if (why)
        *why = reason;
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
            std::list<Worker> workers;
            const auto reap = [&workers]
            {
                for (auto w = workers.begin(); w != workers.end();)
                    if (w->done->load())
                    {
                        w->thread.join();
                        w = workers.erase(w);
                    }
                    else
                        ++w;
            };
            while (!m_stop)
            {
                reap();
                if (workers.size() >= kMostConnections)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs / 10));
                    continue;
                }
                net::SocketPtr connection = net::Accept(m_listener.get(), net::After(kSliceMs));
                if (!connection)
                    continue;
                // Each connection is read on its own thread, so that a slow or
                // silent client keeps no other one waiting; the engine still
                // runs one request at a time, under its mutex.
                auto done = std::make_shared<std::atomic<bool>>(false);
                workers.push_back(Worker{std::thread(
                                             [this, done, c = std::move(connection)]
                                             {
                                                 Serve(c.get());
                                                 *done = true;
                                             }),
                                         done});
            }
            for (Worker& w : workers)
                w.thread.join();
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
    std::lock_guard<std::mutex> lock(m_engineLock);
    if (m_view)
        return true;
    const block::ObjectNames names = block::NamesFor(m_block.gameName());
    if ((m_mutex = ipc::OpenNamedMutex(names.mutex)) &&
        (m_mapping = ipc::OpenNamedMapping(names.mapping)))
        m_view = ipc::MapView(m_mapping.get(), &m_viewSize);
    if (m_view && m_viewSize >= block::kHeaderSize)
        return true;
    m_view.reset();
    m_viewSize = 0;
    m_mapping.reset();
    m_mutex.reset();
    return false;
}

void CpxServer::CloseEngine()
{
    std::lock_guard<std::mutex> lock(m_engineLock);
    m_view.reset();
    m_viewSize = 0;
    m_mapping.reset();
    m_mutex.reset();
}

bool CpxServer::TakeMutex()
{
    ipc::MutexWait wait = ipc::MutexWait::TimedOut;
    while (wait == ipc::MutexWait::TimedOut && !m_stop)
        wait = ipc::WaitMutex(m_mutex.get(), kSliceMs);
    return wait == ipc::MutexWait::Acquired || wait == ipc::MutexWait::Abandoned;
}

void CpxServer::Refuse(net::Socket* connection, const std::string& what, bool headerSent,
                       const cpx::Patience* until)
{
    if (onRefusal)
        onRefusal(what);
    const std::string data = cpx::ServerErrorData(what);
    const cpx::Header header = cpx::ServerErrorHeader(data.size(), 8192);
    const cpx::Patience patience = Patience(kClientPatienceMs);
    if (!headerSent)
    {
        // A client reads a header before it sends: the faked one stands in for
        // the block's, and the request's length word is waited for.
        if (cpx::SendBlock(connection, header, nullptr, 0, patience) != net::Io::Done)
            return;
        std::string none;
        std::uint32_t length = 0;
        if (cpx::ReceiveRequest(connection, 0, none, length, patience) == cpx::RequestIn::Failed)
            return;
    }
    if (cpx::SendBlock(connection, header, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), patience) != net::Io::Done)
        return;
    // The answer is out; whatever the client still sends is dropped, so that a
    // client sending its whole request before it reads is never stuck. A client
    // whose request's time is up gets no more: one that kept silent would
    // otherwise hold its connection as long again.
    cpx::WaitForClientToGo(connection, until ? *until : patience);
}

void CpxServer::Serve(net::Socket* connection)
{
    if (!OpenEngine())
    {
        Refuse(connection, "could not open the engine's objects (engine not running?)", false);
        return;
    }
    ipc::Object* const mutex = m_mutex.get();
    unsigned char* const view = m_view.get();
    unsigned char* const area = view + block::kHeaderSize;

    // The header as the block shows it to a client holding the mutex. The
    // faults are read there too: a control command changes them only while
    // its own client holds the mutex.
    Faults faults;
    cpx::Header first;
    {
        if (!TakeMutex())
            return;
        const MutexHold hold(mutex);
        faults = m_block.faults();
        first = cpx::ReadHeader(view);
    }
    if (faults.cpxNeverAnswer)
    {
        cpx::WaitForClientToGo(connection, Patience(kSilencePatienceMs));
        return;
    }
    if (cpx::SendBlock(connection, first, nullptr, 0, Patience(kClientPatienceMs)) != net::Io::Done)
        return;
    if (faults.cpxCloseAfterHeader)
        return;

    // The request, on this connection's own time and without the mutex. It
    // goes no further than the capacity announced, nor the mapping.
    const std::size_t room = std::min<std::size_t>(first.capacity, m_viewSize - block::kHeaderSize);
    const cpx::Patience requestTime = Patience(clientPatienceMs);
    std::string request;
    std::uint32_t length = 0;
    switch (cpx::ReceiveRequest(connection, room, request, length, requestTime))
    {
    case cpx::RequestIn::Received:
        break;
    case cpx::RequestIn::TooLong:
        // Told at once: waiting for megabytes that cannot be taken helps no one.
        Refuse(connection,
               cpx::IsNegativeLength(length) ? "request size under 0"
                                             : "request size exceeds maximum size",
               true, &requestTime);
        return;
    case cpx::RequestIn::Failed:
        Refuse(connection, "failed to get the request", true, &requestTime);
        return;
    }

    if (StartsWith(request, kForward))
        request.erase(0, kForward.size());
    else if (StartsWith(request, kVersionCommand))
    {
        const std::string version = std::string(kVersion) + '\0';
        cpx::Header answer = cpx::ServerErrorHeader(version.size(), first.capacity);
        answer.result = 0;
        cpx::SendBlock(connection, answer, reinterpret_cast<const unsigned char*>(version.data()),
                       version.size(), Patience(kClientPatienceMs));
        return;
    }
    else if (StartsWith(request, kGamePathCommand))
    {
        Refuse(connection, "the engine stand-in has no game folder", true);
        return;
    }
    else if (StartsWith(request, kExtensionMark))
    {
        Refuse(connection, "Unrecognized CPX extension command.", true);
        return;
    }

    // One request at a time, as the game takes them: under the engine's mutex.
    cpx::Header reply;
    std::string data;
    bool answered = false;
    {
        if (!TakeMutex())
            return;
        const MutexHold hold(mutex);
        faults = m_block.faults();
        std::memcpy(area, request.data(), request.size());
        zv::WriteLE32(view + block::kLengthOffset, static_cast<std::uint32_t>(request.size()));
        // The engine runs in this process: it answers on this thread, through
        // the same steps its serve thread takes after the request event.
        answered = m_block.AnswerInPlace();
        if (answered)
        {
            reply = cpx::ReadHeader(view);
            // The engine's own length field, never believed past the mapping. A
            // claimed length goes out with as much of the area as it claims and
            // the mapping holds, so a client that believed it would find a whole reply.
            if (faults.cpxClaimedLength)
                reply.length = faults.cpxClaimedLength;
            const std::size_t size =
                std::min<std::size_t>(reply.length, m_viewSize - block::kHeaderSize);
            if (!faults.cpxClaimedLength)
                reply.length = static_cast<std::uint32_t>(size);
            // Copied out, so that a client slow to read keeps no one from the engine.
            data.assign(reinterpret_cast<const char*>(area), size);
        }
    }
    if (!answered)
    {
        Refuse(connection, "the engine does not answer requests", true);
        return;
    }
    const std::size_t sent = faults.cpxCloseHalfway ? data.size() / 2 : data.size();
    cpx::SendBlock(connection, reply, reinterpret_cast<const unsigned char*>(data.data()), sent,
                   Patience(kClientPatienceMs));
}

} // namespace enginesim
