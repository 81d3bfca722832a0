// The engine's own interface on this machine: four named objects (a mutex, a
// request event, a result event and the shared block) under the game name.
#include "game/engine_transport.h"

#include "platform/engine_ipc.h"
#include "platform/little_endian.h"
#include "platform/shared_block.h"

#include <algorithm>
#include <cstring>

namespace
{

namespace block = zv::block;
namespace ipc = zv::ipc;

constexpr unsigned kMutexTimeoutMs = 500;
// How long a client that inherits an abandoned mutex waits for the engine to
// finish what the client that died had asked: as long as a CPX client waits
// for a reply.
constexpr int kAbandonedReplyMs = zv::cpx::Timeouts{}.replyMs;

class SharedMemoryTransport : public EngineTransport
{
  public:
    explicit SharedMemoryTransport(std::string gameName) : m_gameName(std::move(gameName)) {}

    bool Open() override
    {
        const block::ObjectNames names = block::NamesFor(m_gameName);
        if (!(m_mutex = ipc::OpenNamedMutex(names.mutex)) ||
            !(m_requestEvent = ipc::OpenNamedEvent(names.request)) ||
            !(m_resultEvent = ipc::OpenNamedEvent(names.result)) ||
            !(m_mapping = ipc::OpenNamedMapping(names.mapping)))
        {
            Close();
            return false;
        }
        m_view = ipc::MapView(m_mapping.get(), &m_viewSize);
        if (!m_view || m_viewSize < block::kHeaderSize)
        {
            Close();
            return false;
        }
        return true;
    }

    void Close() override
    {
        // In the engine's order: view, mapping, result event, request event, mutex.
        m_view.reset();
        m_viewSize = 0;
        m_mapping.reset();
        m_resultEvent.reset();
        m_requestEvent.reset();
        m_mutex.reset();
        m_capacity = 0;
    }

    bool Begin(BlockState& state) override
    {
        if (!m_view)
            return false;
        const unsigned char* view = m_view.get();
        // The engine's capacity is believed only as far as the mapping reaches.
        const std::uint64_t mapped = m_viewSize - block::kHeaderSize;
        m_capacity = std::min<std::uint64_t>(zv::ReadLE32(view + block::kCapacityOffset), mapped);
        state.capacity = m_capacity;
        state.magic = block::HasMagic(view);
        return true;
    }

    bool Finish(const std::string& request, std::string& replyText) override
    {
        if (!m_view || request.size() > m_capacity)
            return false;
        ipc::Object* const mutex = m_mutex.get();
        const ipc::MutexWait wait = ipc::WaitMutex(mutex, kMutexTimeoutMs);
        if (wait != ipc::MutexWait::Acquired)
        {
            // Owning an abandoned mutex still means owning it: give it back so the
            // engine and other clients are not locked out. But the client that died
            // may have died waiting for its reply, and the engine, still running
            // that request, would later write its reply into the block and answer
            // whoever asks next with it, and then run that reply as the next
            // request. So the reply it owes is awaited first (a set result event
            // means none is owed).
            if (wait == ipc::MutexWait::Abandoned)
            {
                ipc::ObjectPtr process =
                    ipc::OpenProcess(zv::ReadLE32(m_view.get() + block::kPidOffset));
                ipc::WaitEventOrProcessEnd(m_resultEvent.get(), process.get(), kAbandonedReplyMs);
                ipc::ReleaseMutex(mutex);
            }
            return false;
        }

        unsigned char* const view = m_view.get();
        unsigned char* const data = view + block::kHeaderSize;
        std::memcpy(data, request.data(), request.size());
        zv::WriteLE32(view + block::kLengthOffset, static_cast<std::uint32_t>(request.size()));

        ipc::ResetEvent(m_resultEvent.get());
        ipc::SetEvent(m_requestEvent.get());

        ipc::ObjectPtr process = ipc::OpenProcess(zv::ReadLE32(view + block::kPidOffset));
        const ipc::ReplyWait outcome =
            ipc::WaitEventOrProcessEnd(m_resultEvent.get(), process.get());
        process.reset();

        std::string_view text;
        const bool answered = outcome == ipc::ReplyWait::Signalled &&
                              block::ReplyText(data, static_cast<std::size_t>(m_capacity), text);
        if (answered)
            replyText.assign(text);
        ipc::ReleaseMutex(mutex);
        return answered;
    }

  private:
    std::string m_gameName;
    // Handles and view close themselves.
    ipc::ObjectPtr m_mutex;
    ipc::ObjectPtr m_requestEvent;
    ipc::ObjectPtr m_resultEvent;
    ipc::ObjectPtr m_mapping;
    ipc::ViewPtr m_view;
    // The mapping's real size: the block's own fields are never trusted past it.
    std::size_t m_viewSize = 0;
    // The capacity Begin found, bounded by the mapping.
    std::uint64_t m_capacity = 0;
};

} // namespace

std::unique_ptr<EngineTransport> MakeSharedMemoryTransport(const std::string& gameName)
{
    return std::make_unique<SharedMemoryTransport>(gameName);
}
