// The engine side of the shared-memory CAOS interface: creates the four named
// objects, takes one request at a time and answers through a handler.
// The handler is the interpreter in the stand-in and a canned answerer in
// tests of the transport alone.
#pragma once

#include "platform/shared_block.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace zv::ipc
{
struct Object;
}

namespace enginesim
{

// The shared block's header fields, named as the stand-in uses them.
constexpr std::size_t kMagicOffset = zv::block::kMagicOffset;
constexpr std::size_t kPidOffset = zv::block::kPidOffset;
constexpr std::size_t kErrorOffset = zv::block::kResultOffset;
constexpr std::size_t kLengthOffset = zv::block::kLengthOffset;
constexpr std::size_t kCapacityOffset = zv::block::kCapacityOffset;
constexpr std::size_t kHeaderSize = zv::block::kHeaderSize;

struct Request
{
    bool scriptForm = false; // no "execute\n" prefix: a script installation
    std::string text;        // the CAOS text, without prefix and NUL
    std::uint32_t length = 0; // the length field as the client wrote it
};

struct Reply
{
    std::string text;
    bool error = false; // written to the flag at offset 8
};

using Handler = std::function<Reply(const Request&)>;

// Misbehaviour on demand, for the client's failure paths.
struct Faults
{
    int replyDelayMs = 0;          // wait this long before answering
    bool wrongMagic = false;       // the block starts with something else than "c2e@"
    std::uint32_t claimedCapacity = 0; // if set, offset 16 claims this instead of the real size
    bool replyWithoutNul = false;  // fill the whole data area, no NUL anywhere
    bool exitWhileWaiting = false; // end the process when a request arrives, unanswered
};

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
    // Removes the objects (a running serve thread is stopped first).
    void Close();
    bool IsOpen() const { return m_view != nullptr; }

    // Waits at most timeoutMs (negative: forever) for one request and answers it.
    // True when a request was answered.
    bool ServeOne(const Handler& handler, int timeoutMs);

    // Serves in a background thread until Stop().
    void Start(Handler handler);
    void Stop();

    // Takes the engine's mutex for ms milliseconds, as a busy client would (own thread).
    void HoldMutexFor(int ms);
    // Like HoldMutexFor, but returns at once: the mutex is taken as soon as it is free
    // (for a request handler, whose client still holds it).
    void HoldMutexSoon(int ms);
    // Writes magic and capacity again after faults() changed.
    void RewriteHeader();

    Faults& faults() { return m_faults; }
    const std::string& gameName() const { return m_gameName; }
    std::uint32_t capacity() const { return m_capacity; }
    // The block as the engine sees it (tests read the request bytes here).
    unsigned char* block() { return static_cast<unsigned char*>(m_view); }
    // The mapped view: whole pages on Windows, so it may be larger than the block.
    std::size_t blockSize() const { return m_viewSize; }
    // The data area's size: the capacity, never more than the view holds.
    std::size_t DataArea() const;
    // Called with each request and reply, for the log.
    std::function<void(const Request&, const Reply&)> onExchange;

private:
    void WriteHeader();
    void WriteReply(const Reply& reply);

    std::string m_gameName;
    std::uint32_t m_capacity;
    Faults m_faults;
    zv::ipc::Object* m_mutex = nullptr;
    zv::ipc::Object* m_request = nullptr;
    zv::ipc::Object* m_result = nullptr;
    zv::ipc::Object* m_mapping = nullptr;
    void* m_view = nullptr;
    std::size_t m_viewSize = 0;
    bool m_nameTaken = false;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::thread m_holder;
};

// Reads a little-endian 32-bit field of the block.
std::uint32_t ReadField(const unsigned char* block, std::size_t offset);
void WriteField(unsigned char* block, std::size_t offset, std::uint32_t value);

} // namespace enginesim
