// The engine side of the shared-memory CAOS interface: creates the four named
// objects, takes one request at a time and answers through a handler.
#pragma once

#include "enginesim/faults.h"
#include "enginesim/protocol.h"
#include "platform/engine_ipc.h"
#include "platform/shared_block.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace enginesim
{

// The block's header fields, under the names the stand-in's users know.
constexpr std::size_t kMagicOffset = zv::block::kMagicOffset;
constexpr std::size_t kPidOffset = zv::block::kPidOffset;
constexpr std::size_t kErrorOffset = zv::block::kResultOffset;
constexpr std::size_t kLengthOffset = zv::block::kLengthOffset;
constexpr std::size_t kCapacityOffset = zv::block::kCapacityOffset;
constexpr std::size_t kHeaderSize = zv::block::kHeaderSize;

class Server
{
  public:
    // capacity: the data area's real size in bytes.
    Server(std::string gameName, std::uint32_t capacity, Faults faults = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Creates the four objects and writes the block's header. False when any fails.
    bool Open();
    // After a failed Open: another engine owns objects of this game name.
    bool NameTaken() const { return m_nameTaken; }
    // Removes the objects (a running serve thread and a mutex holder are stopped first).
    void Close();
    bool IsOpen() const { return m_view != nullptr; }

    // Waits at most timeoutMs (negative: forever) for one request and answers it.
    // True when a request was answered.
    bool ServeOne(const Handler& handler, int timeoutMs);

    // Serves in a background thread until Stop().
    void Start(Handler handler);
    void Stop();

    // Answers the request that a client in this process has put into the block
    // (holding the mutex) at once, on the caller's thread, as the serve thread
    // would, faults and log included; the stand-in's CPX server saves the
    // hand-over to the serve thread so. False when not open or not started, or
    // when Stop() came while the reply was held back.
    bool AnswerInPlace();

    // Takes the engine's mutex for ms milliseconds from its own thread, as a busy
    // client would, and returns once it holds it. False when it could not be taken.
    bool HoldMutexFor(int ms);
    // Like HoldMutexFor, but returns at once: the mutex is taken as soon as it is
    // free (for a request handler, whose client still holds it). False when a hold
    // is already under way.
    bool HoldMutexSoon(int ms);
    // Waits until the hold started last has the mutex. False when it could not take
    // it, or after timeoutMs, which only guards a broken test.
    bool WaitMutexHeld(int timeoutMs);

    // Writes magic and capacity again after faults() changed.
    void RewriteHeader();

    Faults& faults() { return m_faults; }
    const std::string& gameName() const { return m_gameName; }
    std::uint32_t capacity() const { return m_capacity; }
    // The block as the engine sees it (tests read the request bytes here).
    unsigned char* block() { return m_view.get(); }
    // The mapped view: whole pages on Windows, so it may be larger than the block.
    std::size_t blockSize() const { return m_viewSize; }
    // The data area's size: the capacity, never more than the view holds.
    std::size_t DataArea() const;
    // Called with each request and reply, for the log.
    std::function<void(const Request&, const Reply&)> onExchange;

  private:
    enum class Hold
    {
        None,
        Waiting, // the holder waits for the mutex
        Holding,
        Failed, // the holder could not take it
        Over
    };

    void WriteHeader();
    // False when Stop() came during the reply's delay: no reply was given.
    bool Answer(const Handler& handler, bool signal);
    void WriteReply(const Reply& reply);
    bool StartHolder(int ms);
    void StopHolder();

    std::string m_gameName;
    std::uint32_t m_capacity;
    Faults m_faults;
    zv::ipc::ObjectPtr m_mutex;
    zv::ipc::ObjectPtr m_request;
    zv::ipc::ObjectPtr m_result;
    zv::ipc::ObjectPtr m_mapping;
    zv::ipc::ViewPtr m_view;
    std::size_t m_viewSize = 0;
    bool m_nameTaken = false;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    Handler m_handler; // the one Start was given
    // Stop() cuts a reply delay short: a stand-in told to stop while it holds a
    // reply stops at once, as the game does when it is closed.
    std::mutex m_delayLock;
    std::condition_variable m_delayCut;

    std::thread m_holder;
    std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    Hold m_hold = Hold::None;
    bool m_holdStop = false;
};

// Reads a little-endian 32-bit field of the block.
std::uint32_t ReadField(const unsigned char* block, std::size_t offset);
void WriteField(unsigned char* block, std::size_t offset, std::uint32_t value);

} // namespace enginesim
