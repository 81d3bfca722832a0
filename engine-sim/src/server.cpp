#include "enginesim/server.h"

#include "platform/engine_ipc.h"
#include "platform/little_endian.h"
#include "platform/shared_block.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace enginesim
{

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
    m_mutex = zv::ipc::CreateNamedMutex(m_gameName + "_mutex", &taken);
    if (m_mutex)
        m_request = zv::ipc::CreateNamedEvent(m_gameName + "_request", false, &taken);
    if (m_request)
        m_result = zv::ipc::CreateNamedEvent(m_gameName + "_result", true, &taken);
    if (m_result)
        m_mapping = zv::ipc::CreateNamedMapping(m_gameName + "_mem", kHeaderSize + m_capacity, &taken);
    if (m_mapping)
        m_view = zv::ipc::MapView(m_mapping, &m_viewSize);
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
    std::memcpy(b + kMagicOffset, m_faults.wrongMagic ? "c2e#" : zv::block::kMagic, zv::block::kMagicSize);
    WriteField(b, kPidOffset, zv::ipc::CurrentProcessId());
    WriteField(b, kErrorOffset, 0);
    WriteField(b, kLengthOffset, 0);
    WriteField(b, kCapacityOffset, m_faults.claimedCapacity ? m_faults.claimedCapacity : m_capacity);
    WriteField(b, zv::block::kReservedOffset, 0);
}

void Server::Close()
{
    Stop();
    if (m_holder.joinable())
        m_holder.join();
    zv::ipc::UnmapView(m_view, m_viewSize);
    m_view = nullptr;
    m_viewSize = 0;
    zv::ipc::Close(m_mapping);
    zv::ipc::Close(m_result);
    zv::ipc::Close(m_request);
    zv::ipc::Close(m_mutex);
    m_mapping = m_result = m_request = m_mutex = nullptr;
}

bool Server::ServeOne(const Handler& handler, int timeoutMs)
{
    if (!IsOpen() || !zv::ipc::WaitEvent(m_request, timeoutMs))
        return false;
    if (m_faults.exitWhileWaiting)
        std::_Exit(3);

    unsigned char* b = block();
    // The header may have been changed by a test; the area made bounds everything.
    const std::size_t area = DataArea();
    Request req;
    req.length = ReadField(b, kLengthOffset);
    const char* data = reinterpret_cast<const char*>(b + kHeaderSize);
    zv::block::DecodedRequest decoded = zv::block::DecodeRequest(
        reinterpret_cast<const unsigned char*>(data), std::min<std::size_t>(req.length, area));
    req.scriptForm = decoded.scriptForm;
    req.text = std::move(decoded.text);

    Reply reply = handler(req);
    if (m_faults.replyDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_faults.replyDelayMs));
    WriteReply(reply);
    if (onExchange)
        onExchange(req, reply);
    zv::ipc::SetEvent(m_result);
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
            data[i] = reply.text.empty() ? 'x' : static_cast<unsigned char>(reply.text[i % reply.text.size()]);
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
    m_stop = false;
    m_thread = std::thread([this, handler = std::move(handler)] {
        while (!m_stop)
            ServeOne(handler, 50);
    });
}

void Server::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void Server::RewriteHeader()
{
    if (!IsOpen())
        return;
    unsigned char* b = block();
    std::memcpy(b + kMagicOffset, m_faults.wrongMagic ? "c2e#" : zv::block::kMagic, zv::block::kMagicSize);
    WriteField(b, kCapacityOffset, m_faults.claimedCapacity ? m_faults.claimedCapacity : m_capacity);
}

void Server::HoldMutexSoon(int ms)
{
    if (m_holder.joinable())
        m_holder.join();
    m_holder = std::thread([this, ms] {
        zv::ipc::MutexWait w = zv::ipc::WaitMutex(m_mutex, 10000);
        if (w != zv::ipc::MutexWait::Acquired && w != zv::ipc::MutexWait::Abandoned)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        zv::ipc::ReleaseMutex(m_mutex);
    });
}

void Server::HoldMutexFor(int ms)
{
    if (m_holder.joinable())
        m_holder.join();
    std::atomic<bool> taken{false};
    m_holder = std::thread([this, ms, &taken] {
        zv::ipc::MutexWait w = zv::ipc::WaitMutex(m_mutex, 10000);
        taken = true;
        if (w != zv::ipc::MutexWait::Acquired && w != zv::ipc::MutexWait::Abandoned)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        zv::ipc::ReleaseMutex(m_mutex);
    });
    // Return only once the mutex is held, so a client that follows finds it taken.
    while (!taken)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

} // namespace enginesim
