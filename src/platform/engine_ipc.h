// The named kernel objects through which the game engine and its clients talk:
// a mutex, two events and a shared block, plus a handle on the engine's process.
// One neutral interface; the build picks win32/ or posix/ behind it.
// Plain C++ with no wxWidgets, so the engine stand-in can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zv::ipc
{

// One open named object or process handle. Opaque; owned through ObjectPtr.
struct Object;

enum class MutexWait
{
    Acquired,  // the caller owns the mutex
    Abandoned, // the caller owns it, but the previous owner died holding it
    TimedOut,
    Failed
};

enum class ReplyWait
{
    Signalled,    // the event fired (it wins when both happened)
    ProcessEnded, // the process ended first
    TimedOut,     // neither, within the time given
    Failed        // the wait itself could not be made (null handle, ...)
};

// --- ownership ------------------------------------------------------------

// Closes any object; null is allowed.
void Close(Object* object);
// Unmaps a view made by MapView; null is allowed.
void UnmapView(void* view, std::size_t size);

struct ObjectCloser
{
    void operator()(Object* object) const { Close(object); }
};
// An open object that closes itself when its owner lets it go.
using ObjectPtr = std::unique_ptr<Object, ObjectCloser>;

struct ViewCloser
{
    std::size_t size = 0;
    void operator()(unsigned char* view) const { UnmapView(view, size); }
};
// A mapped view that unmaps itself when its owner lets it go.
using ViewPtr = std::unique_ptr<unsigned char, ViewCloser>;

// --- both sides -------------------------------------------------------------

void SetEvent(Object* event);
void ResetEvent(Object* event);

// Waits at most timeoutMs for the mutex.
MutexWait WaitMutex(Object* mutex, unsigned timeoutMs);
void ReleaseMutex(Object* mutex);

// --- client side --------------------------------------------------------------

// Opens an object that the engine created; null when it does not exist.
ObjectPtr OpenNamedMutex(const std::string& name);
ObjectPtr OpenNamedEvent(const std::string& name);
ObjectPtr OpenNamedMapping(const std::string& name);

// Maps the whole mapping read/write; null on failure. size receives the real
// size of the view, which bounds every access whatever the block's own fields claim.
ViewPtr MapView(Object* mapping, std::size_t* size);

// Something to wait on that ends with the process; null when there is no such process.
ObjectPtr OpenProcess(std::uint32_t pid);

// Waits until the event is set or the process has ended, at most timeoutMs
// (negative: without time-out).
ReplyWait WaitEventOrProcessEnd(Object* event, Object* process, int timeoutMs = -1);

// --- engine side ------------------------------------------------------------

// Creates the object afresh. The creator owns the name; Close() by the creator
// removes it. Null when it cannot be made, and also when another live engine
// already owns an object of that name: two engines under one name would split
// the requests between them, so the second is refused (*taken is then set).
// What an engine that died left behind does not count: on Windows the system
// removed it with the engine's last handle, on POSIX it is replaced.
ObjectPtr CreateNamedMutex(const std::string& name, bool* taken = nullptr);
ObjectPtr CreateNamedEvent(const std::string& name, bool manualReset, bool* taken = nullptr);
ObjectPtr CreateNamedMapping(const std::string& name, std::size_t size, bool* taken = nullptr);

// Waits at most timeoutMs (negative: forever) for the event; true when it was
// set. An auto-reset event is cleared by the wait that sees it.
bool WaitEvent(Object* event, int timeoutMs);

std::uint32_t CurrentProcessId();

} // namespace zv::ipc
