#include "enginesim/server.h"

#include "platform/engine_ipc.h"
#include "platform/little_endian.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace enginesim
{

namespace
{

// How long a holder waits for the mutex before it gives up: only a client that
// never lets go makes it wait this long.
constexpr unsigned kHolderPatienceMs = 10000;

} // namespace

std::uint32_t ReadField(const unsigned char* b, std::size_t off)
{
    return zv::ReadLE32(b + off);
}

void WriteField(unsigned char* b, std::size_t off, std::uint32_t v)
{
    zv::WriteLE32(b + off, v);
}

Server::Server(std::string gameName, std::uint32_t capacity, Faults faults)
    : m_gameName(std::move(gameName)), m_capacity(capacity), m_faults(faults)
{
}

Server::~Server()
{
    Close();
}

bool Server::Open()
{
    if (IsOpen())
        return true;
    // The request event is auto-reset (each request is taken once); the result
    // event is manual-reset, which is why clients reset it before a request.
    // Each object is made only if the one before it was: a name that another
    // engine owns stops the start at its first object.
    bool taken = false;
    m_nameTaken = false;
    const zv::block::ObjectNames names = zv::block::NamesFor(m_gameName);
    m_mutex = zv::ipc::CreateNamedMutex(names.mutex, &taken);
    if (m_mutex)
        m_request = zv::ipc::CreateNamedEvent(names.request, false, &taken);
    if (m_request)
        m_result = zv::ipc::CreateNamedEvent(names.result, true, &taken);
    if (m_result)
        m_mapping = zv::ipc::CreateNamedMapping(names.mapping, kHeaderSize + m_capacity, &taken);
    if (m_mapping)
        m_view = zv::ipc::MapView(m_mapping.get(), &m_viewSize);
    if (!m_view || m_viewSize < kHeaderSize + m_capacity)
    {
        Close();
        m_nameTaken = taken;
        return false;
    }
    WriteHeader();
    return true;
}

std::size_t Server::DataArea() const
{
    // The view can be larger than asked for (Windows maps whole pages); the
    // capacity announced at offset 16 is what clients were promised.
    return std::min<std::size_t>(m_capacity, m_viewSize - kHeaderSize);
}

void Server::WriteHeader()
{
    unsigned char* b = block();
    WriteField(b, kPidOffset, zv::ipc::CurrentProcessId());
    WriteField(b, kErrorOffset, 0);
    WriteField(b, kLengthOffset, 0);
    WriteField(b, zv::block::kReservedOffset, 0);
    RewriteHeader();
}

void Server::RewriteHeader()
{
    if (!IsOpen())
        return;
    unsigned char* b = block();
    std::memcpy(b + kMagicOffset, zv::block::kMagic, zv::block::kMagicSize);
    // A wrong magic differs from the engine's in its last byte only, the way a
    // block of another engine version would.
    if (m_faults.wrongMagic)
        b[kMagicOffset + zv::block::kMagicSize - 1] = '#';
    WriteField(b, kCapacityOffset,
               m_faults.claimedCapacity ? m_faults.claimedCapacity : m_capacity);
}

void Server::Close()
{
    Stop();
    StopHolder();
    m_view.reset();
    m_viewSize = 0;
    m_mapping.reset();
    m_result.reset();
    m_request.reset();
    m_mutex.reset();
}

bool Server::ServeOne(const Handler& handler, int timeoutMs)
{
    // Stop() wakes the wait too: that is no request.
    if (!IsOpen() || !zv::ipc::WaitEvent(m_request.get(), timeoutMs) || m_stop)
        return false;
    Answer(handler, true);
    return true;
}

bool Server::AnswerInPlace()
{
    if (!IsOpen() || !m_handler)
        return false;
    // No one waits on the result event: signalling it would leave it set for
    // the next client of the block that does not clear it first.
    return Answer(m_handler, false);
}

bool Server::Answer(const Handler& handler, bool signal)
{
    if (m_faults.exitWhileWaiting)
        std::_Exit(3);

    unsigned char* b = block();
    // The header may claim anything; the area made bounds everything read.
    const std::size_t area = DataArea();
    Request req;
    req.length = ReadField(b, kLengthOffset);
    zv::block::DecodedRequest decoded =
        zv::block::DecodeRequest(b + kHeaderSize, std::min<std::size_t>(req.length, area));
    req.scriptForm = decoded.scriptForm;
    req.text = std::move(decoded.text);

    // The delay as it stood when the request came: "zvsim fault delay" itself is
    // answered at once, and delays the requests after it.
    const int delayMs = m_faults.replyDelayMs;
    Reply reply = handler(req);
    if (delayMs > 0)
    {
        // A Windows wait can end a little before its time (its ticks are
        // coarser than the steady clock's); a delay that a client measures
        // must never be shorter than asked.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
        std::unique_lock<std::mutex> lock(m_delayLock);
        while (!m_stop && std::chrono::steady_clock::now() < until)
            m_delayCut.wait_until(lock, until);
        // Stopped: the reply is never given, and the client sees the engine go.
        if (m_stop)
            return false;
    }
    WriteReply(reply);
    if (onExchange)
        onExchange(req, reply);
    if (signal)
        zv::ipc::SetEvent(m_result.get());
    return true;
}

void Server::WriteReply(const Reply& reply)
{
    unsigned char* b = block();
    const std::size_t area = DataArea();
    unsigned char* data = b + kHeaderSize;
    if (m_faults.replyWithoutNul)
    {
        for (std::size_t i = 0; i < area; ++i)
            data[i] = reply.text.empty()
                          ? 'x'
                          : static_cast<unsigned char>(reply.text[i % reply.text.size()]);
        // A NUL inside the reply text would still end it.
        std::replace(data, data + area, static_cast<unsigned char>(0),
                     static_cast<unsigned char>('x'));
    }
    else
    {
        // A reply longer than the data area is cut so that it still ends in a NUL.
        std::size_t n = std::min(reply.text.size(), area - 1);
        std::memcpy(data, reply.text.data(), n);
        data[n] = '\0';
        WriteField(b, kLengthOffset, static_cast<std::uint32_t>(n + 1));
    }
    WriteField(b, kErrorOffset, reply.error ? 1 : 0);
}

void Server::Start(Handler handler)
{
    Stop();
    m_handler = handler;
    m_stop = false;
    m_thread = std::thread(
        [this, handler = std::move(handler)]
        {
            // An idle engine is always inside its wait for the request event:
            // a client that pulses the event (sets it only for the threads
            // waiting at that moment) must never fall into a gap between two
            // timed waits. Stop() ends the wait by setting the event.
            while (ServeOne(handler, -1) && !m_stop)
            {
            }
        });
}

void Server::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_delayLock);
        m_stop = true;
    }
    m_delayCut.notify_all();
    if (!m_thread.joinable())
        return;
    zv::ipc::SetEvent(m_request.get());
    m_thread.join();
    // The wake-up must not stand as a request for the next Start.
    zv::ipc::ResetEvent(m_request.get());
}

bool Server::StartHolder(int ms)
{
    {
        std::lock_guard<std::mutex> lock(m_holdLock);
        if (m_hold == Hold::Waiting || m_hold == Hold::Holding || !IsOpen())
            return false;
    }
    if (m_holder.joinable())
        m_holder.join();
    {
        std::lock_guard<std::mutex> lock(m_holdLock);
        m_hold = Hold::Waiting;
        m_holdStop = false;
    }
    m_holder = std::thread(
        [this, ms]
        {
            const zv::ipc::MutexWait w = zv::ipc::WaitMutex(m_mutex.get(), kHolderPatienceMs);
            std::unique_lock<std::mutex> lock(m_holdLock);
            if (w != zv::ipc::MutexWait::Acquired && w != zv::ipc::MutexWait::Abandoned)
            {
                m_hold = Hold::Failed;
                m_holdChanged.notify_all();
                return;
            }
            m_hold = Hold::Holding;
            m_holdChanged.notify_all();
            // Close() ends a hold early, so no test waits for a long one to run out.
            m_holdChanged.wait_for(lock, std::chrono::milliseconds(ms),
                                   [this] { return m_holdStop; });
            zv::ipc::ReleaseMutex(m_mutex.get());
            m_hold = Hold::Over;
            m_holdChanged.notify_all();
        });
    return true;
}

void Server::StopHolder()
{
    {
        std::lock_guard<std::mutex> lock(m_holdLock);
        m_holdStop = true;
    }
    m_holdChanged.notify_all();
    if (m_holder.joinable())
        m_holder.join();
    std::lock_guard<std::mutex> lock(m_holdLock);
    m_hold = Hold::None;
}

bool Server::HoldMutexFor(int ms)
{
    if (!StartHolder(ms))
        return false;
    std::unique_lock<std::mutex> lock(m_holdLock);
    m_holdChanged.wait(lock, [this] { return m_hold != Hold::Waiting; });
    return m_hold == Hold::Holding || m_hold == Hold::Over;
}

bool Server::HoldMutexSoon(int ms)
{
    return StartHolder(ms);
}

bool Server::WaitMutexHeld(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_holdLock);
    m_holdChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_hold != Hold::Waiting; });
    return m_hold == Hold::Holding || m_hold == Hold::Over;
}

} // namespace enginesim
