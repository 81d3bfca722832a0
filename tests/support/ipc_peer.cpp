// ipc_peer: a second process on the engine link, for tests and benchmarks that
// need one (a client that dies holding the mutex, an engine that is killed
// while a reply is awaited, the far end of a ping-pong). Started through
// ChildProcess; it says what it has done on standard output, one line at a
// time, so the caller waits for a line instead of a while. Plain C++ over the
// IPC primitives, so it builds wherever they do.
//
//   ipc_peer hold-mutex NAME        takes NAME_mutex, prints "held", ends
//                                   without giving it back
//   ipc_peer send-and-die NAME TEXT sends TEXT to NAME's engine as a client does,
//                                   prints "sent" and ends without waiting for the
//                                   reply or giving the mutex back
//   ipc_peer silent-engine NAME N   creates an engine's four objects with a data
//                                   area of N bytes, prints "ready"; takes one
//                                   request, prints "request" and never answers
//   ipc_peer ping-pong NAME         creates NAME_mutex and the two events,
//                                   prints "ready", answers every request at once
//
// silent-engine and ping-pong end when their standard input closes.
#include "platform/engine_ipc.h"
#include "platform/little_endian.h"
#include "platform/shared_block.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace
{

namespace ipc = zv::ipc;

void Say(const char* line)
{
    std::cout << line << std::endl;
}

// Blocks until standard input ends.
void WaitForInputEnd()
{
    char c;
    while (std::cin.get(c))
    {
    }
}

int HoldMutex(const std::string& name)
{
    ipc::ObjectPtr mutex = ipc::OpenNamedMutex(zv::block::NamesFor(name).mutex);
    if (!mutex)
        return 1;
    const ipc::MutexWait wait = ipc::WaitMutex(mutex.get(), 10000);
    if (wait != ipc::MutexWait::Acquired && wait != ipc::MutexWait::Abandoned)
        return 1;
    Say("held");
    // Ending without ReleaseMutex is the point: the mutex is left abandoned.
    // The handle stays open to the end, as in a crash; on POSIX, unmapping a
    // held robust mutex first would hide its owner's death from the system.
    std::_Exit(0);
}

int SendAndDie(const std::string& name, const std::string& text)
{
    namespace block = zv::block;
    const block::ObjectNames names = block::NamesFor(name);
    ipc::ObjectPtr mutex = ipc::OpenNamedMutex(names.mutex);
    ipc::ObjectPtr request = ipc::OpenNamedEvent(names.request);
    ipc::ObjectPtr result = ipc::OpenNamedEvent(names.result);
    ipc::ObjectPtr mapping = ipc::OpenNamedMapping(names.mapping);
    std::size_t size = 0;
    ipc::ViewPtr view = mapping ? ipc::MapView(mapping.get(), &size) : nullptr;
    const std::string bytes = block::RequestBytes(text);
    if (!mutex || !request || !result || !view || size < block::kHeaderSize + bytes.size())
        return 1;
    const ipc::MutexWait wait = ipc::WaitMutex(mutex.get(), 10000);
    if (wait != ipc::MutexWait::Acquired && wait != ipc::MutexWait::Abandoned)
        return 1;
    std::memcpy(view.get() + block::kHeaderSize, bytes.data(), bytes.size());
    zv::WriteLE32(view.get() + block::kLengthOffset, static_cast<std::uint32_t>(bytes.size()));
    ipc::ResetEvent(result.get());
    ipc::SetEvent(request.get());
    Say("sent");
    // As a client killed while it waits: everything stays open to the end.
    std::_Exit(0);
}

int SilentEngine(const std::string& name, std::uint32_t capacity)
{
    namespace block = zv::block;
    const block::ObjectNames names = block::NamesFor(name);
    ipc::ObjectPtr mutex = ipc::CreateNamedMutex(names.mutex);
    ipc::ObjectPtr request = ipc::CreateNamedEvent(names.request, false);
    ipc::ObjectPtr result = ipc::CreateNamedEvent(names.result, true);
    ipc::ObjectPtr mapping = ipc::CreateNamedMapping(names.mapping, block::kHeaderSize + capacity);
    std::size_t size = 0;
    ipc::ViewPtr view = mapping ? ipc::MapView(mapping.get(), &size) : nullptr;
    if (!mutex || !request || !result || !view || size < block::kHeaderSize)
        return 1;
    std::memcpy(view.get() + block::kMagicOffset, block::kMagic, block::kMagicSize);
    zv::WriteLE32(view.get() + block::kPidOffset, ipc::CurrentProcessId());
    zv::WriteLE32(view.get() + block::kCapacityOffset, capacity);
    Say("ready");
    if (!ipc::WaitEvent(request.get(), -1))
        return 1;
    Say("request");
    WaitForInputEnd();
    return 0;
}

int PingPong(const std::string& name)
{
    const zv::block::ObjectNames names = zv::block::NamesFor(name);
    ipc::ObjectPtr mutex = ipc::CreateNamedMutex(names.mutex);
    ipc::ObjectPtr request = ipc::CreateNamedEvent(names.request, false);
    ipc::ObjectPtr result = ipc::CreateNamedEvent(names.result, true);
    if (!mutex || !request || !result)
        return 1;
    std::atomic<bool> stop{false};
    std::thread watcher(
        [&]
        {
            WaitForInputEnd();
            stop = true;
        });
    Say("ready");
    while (!stop)
        if (ipc::WaitEvent(request.get(), 100))
            ipc::SetEvent(result.get());
    watcher.join();
    return 0;
}

int Usage()
{
    std::cerr << "usage: ipc_peer hold-mutex NAME | send-and-die NAME TEXT | silent-engine NAME "
                 "CAPACITY | ping-pong NAME\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // Lines end in "\n" alone, as on POSIX, for the tests that read them.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "hold-mutex" && argc == 3)
        return HoldMutex(argv[2]);
    if (command == "send-and-die" && argc == 4)
        return SendAndDie(argv[2], argv[3]);
    if (command == "silent-engine" && argc == 4)
    {
        const long capacity = std::strtol(argv[3], nullptr, 10);
        if (capacity < 16)
            return Usage();
        return SilentEngine(argv[2], static_cast<std::uint32_t>(capacity));
    }
    if (command == "ping-pong" && argc == 3)
        return PingPong(argv[2]);
    return Usage();
}
