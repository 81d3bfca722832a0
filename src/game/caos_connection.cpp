#include "game/caos_connection.h"

#include "game/caos_texts.h"
#include "platform/engine_ipc.h"
#include "platform/little_endian.h"
#include "platform/shared_block.h"
#include "platform/text_bytes.h"

#include <algorithm>
#include <cstring>
#include <wx/log.h>

namespace
{

namespace block = zv::block;
constexpr unsigned kMutexTimeoutMs = 500;

} // namespace

CaosConnection::CaosConnection(const wxString& gameName) : m_gameName(gameName) {}

CaosConnection::~CaosConnection()
{
    Disconnect();
}

bool CaosConnection::Connect()
{
    if (m_connected)
        return true;
    if (m_gameName.empty())
    {
        wxLogMessage("Uoh, something wicked happened: No gamename");
        return false;
    }
    const std::string name = zv::ToBytes(m_gameName);
    if (!(m_mutex = zv::ipc::OpenNamedMutex(name + "_mutex")) ||
        !(m_requestEvent = zv::ipc::OpenNamedEvent(name + "_request")) ||
        !(m_resultEvent = zv::ipc::OpenNamedEvent(name + "_result")) ||
        !(m_mapping = zv::ipc::OpenNamedMapping(name + "_mem")))
    {
        Disconnect();
        return false;
    }
    m_view = zv::ipc::MapView(m_mapping.get(), &m_viewSize);
    if (!m_view || m_viewSize < block::kHeaderSize)
    {
        Disconnect();
        return false;
    }
    m_data = m_view.get() + block::kHeaderSize;
    m_connected = true;
    return true;
}

void CaosConnection::Disconnect()
{
    m_data = nullptr;
    m_view.reset();
    m_viewSize = 0;
    m_mapping.reset();
    m_resultEvent.reset();
    m_requestEvent.reset();
    m_mutex.reset();
    m_connected = false;
}

bool CaosConnection::Execute(const wxString& text, wxString& reply)
{
    reply.clear();
    if (!m_connected && !Connect())
        return false;

    const std::string bytes = zv::ToBytes(text);
    // The engine's capacity is believed only as far as the mapping reaches.
    const std::uint64_t mapped = m_viewSize - block::kHeaderSize;
    unsigned char* const view = m_view.get();
    const std::uint64_t capacity =
        std::min<std::uint64_t>(zv::ReadLE32(view + block::kCapacityOffset), mapped);
    if (!block::FitsCapacity(bytes.size(), capacity) || !block::HasMagic(view))
    {
        Disconnect();
        return false;
    }

    zv::ipc::Object* const mutex = m_mutex.get();
    zv::ipc::MutexWait wait = zv::ipc::WaitMutex(mutex, kMutexTimeoutMs);
    if (wait != zv::ipc::MutexWait::Acquired)
    {
        // Owning an abandoned mutex still means owning it: give it back so the
        // engine and other clients are not locked out.
        if (wait == zv::ipc::MutexWait::Abandoned)
            zv::ipc::ReleaseMutex(mutex);
        Disconnect();
        return false;
    }

    const std::string request = block::RequestBytes(bytes);
    std::memcpy(m_data, request.data(), request.size());
    zv::WriteLE32(view + block::kLengthOffset, static_cast<std::uint32_t>(request.size()));

    zv::ipc::ResetEvent(m_resultEvent.get());
    zv::ipc::SetEvent(m_requestEvent.get());

    zv::ipc::ObjectPtr process = zv::ipc::OpenProcess(zv::ReadLE32(view + block::kPidOffset));
    const zv::ipc::ReplyWait outcome =
        zv::ipc::WaitEventOrProcessEnd(m_resultEvent.get(), process.get());
    process.reset();
    if (outcome != zv::ipc::ReplyWait::Signalled)
    {
        zv::ipc::ReleaseMutex(mutex);
        Disconnect();
        return false;
    }

    // The reply ends at a NUL inside the data area. An engine that left none
    // has written garbage or past its own block: the exchange failed.
    const void* nul = std::memchr(m_data, '\0', static_cast<std::size_t>(capacity));
    if (!nul)
    {
        zv::ipc::ReleaseMutex(mutex);
        Disconnect();
        return false;
    }
    reply =
        zv::FromBytes(reinterpret_cast<const char*>(m_data),
                      static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - m_data));
    zv::ipc::ReleaseMutex(mutex);
    return true;
}

bool CaosConnection::IsWorldLoaded(wxString& worldName)
{
    const bool answered = Execute(zv::FromBytes(zv::caos::kWorldName), worldName);
    return answered && !worldName.empty() && !zv::AsciiEqualNoCase(worldName, "Startup");
}
