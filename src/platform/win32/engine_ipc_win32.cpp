// The engine's four named objects as Windows kernel objects: the calls the
// game engine's clients have always made. ZORVANI_IPC_NAMESPACE, when set, is
// put before every name, as on POSIX, so parallel tests under one Windows
// session never meet each other's engine.
#include "platform/engine_ipc.h"

#include <cstdlib>
#include <windows.h>

namespace zv::ipc
{

struct Object
{
    HANDLE handle;
};

namespace
{

ObjectPtr Wrap(HANDLE h)
{
    return ObjectPtr(h ? new Object{h} : nullptr);
}

HANDLE Raw(Object* o)
{
    return o ? o->handle : nullptr;
}

std::string FullName(const std::string& name)
{
    const char* ns = std::getenv("ZORVANI_IPC_NAMESPACE");
    return ns ? ns + name : name;
}

// A Create call hands back the existing object when the name is taken; the
// second engine must not share it.
ObjectPtr WrapCreated(HANDLE h, bool* taken)
{
    if (taken)
        *taken = false;
    if (h && GetLastError() == ERROR_ALREADY_EXISTS)
    {
        CloseHandle(h);
        if (taken)
            *taken = true;
        return nullptr;
    }
    return Wrap(h);
}

} // namespace

void Close(Object* o)
{
    if (!o)
        return;
    CloseHandle(o->handle);
    delete o;
}

void SetEvent(Object* event)
{
    ::SetEvent(Raw(event));
}

void ResetEvent(Object* event)
{
    ::ResetEvent(Raw(event));
}

MutexWait WaitMutex(Object* mutex, unsigned timeoutMs)
{
    if (!mutex)
        return MutexWait::Failed;
    switch (WaitForSingleObject(mutex->handle, timeoutMs))
    {
    case WAIT_OBJECT_0:
        return MutexWait::Acquired;
    case WAIT_ABANDONED:
        return MutexWait::Abandoned;
    case WAIT_TIMEOUT:
        return MutexWait::TimedOut;
    default:
        return MutexWait::Failed;
    }
}

void ReleaseMutex(Object* mutex)
{
    ::ReleaseMutex(Raw(mutex));
}

ObjectPtr OpenNamedMutex(const std::string& name)
{
    return Wrap(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, FullName(name).c_str()));
}

ObjectPtr OpenNamedEvent(const std::string& name)
{
    return Wrap(OpenEventA(EVENT_ALL_ACCESS, FALSE, FullName(name).c_str()));
}

ObjectPtr OpenNamedMapping(const std::string& name)
{
    return Wrap(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, FullName(name).c_str()));
}

ViewPtr MapView(Object* mapping, std::size_t* size)
{
    if (size)
        *size = 0;
    if (!mapping)
        return nullptr;
    void* view = MapViewOfFile(mapping->handle, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view)
        return nullptr;
    // The view's real extent bounds every access. Windows rounds it up to whole
    // pages, so it can be larger than the block its creator asked for.
    std::size_t mapped = 0;
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(view, &info, sizeof info) == sizeof info)
        mapped = info.RegionSize;
    if (size)
        *size = mapped;
    return ViewPtr(static_cast<unsigned char*>(view), ViewCloser{mapped});
}

void UnmapView(void* view, std::size_t)
{
    if (view)
        UnmapViewOfFile(view);
}

ObjectPtr OpenProcess(std::uint32_t pid)
{
    return Wrap(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid));
}

ReplyWait WaitEventOrProcessEnd(Object* event, Object* process, int timeoutMs)
{
    if (!event || !process)
        return ReplyWait::Failed;
    HANDLE handles[2] = {event->handle, process->handle};
    const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    switch (WaitForMultipleObjects(2, handles, FALSE, timeout))
    {
    case WAIT_OBJECT_0:
        return ReplyWait::Signalled;
    case WAIT_OBJECT_0 + 1:
        return ReplyWait::ProcessEnded;
    case WAIT_TIMEOUT:
        return ReplyWait::TimedOut;
    default:
        return ReplyWait::Failed;
    }
}

ObjectPtr CreateNamedMutex(const std::string& name, bool* taken)
{
    return WrapCreated(CreateMutexA(nullptr, FALSE, FullName(name).c_str()), taken);
}

ObjectPtr CreateNamedEvent(const std::string& name, bool manualReset, bool* taken)
{
    return WrapCreated(
        CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, FullName(name).c_str()), taken);
}

ObjectPtr CreateNamedMapping(const std::string& name, std::size_t size, bool* taken)
{
    const unsigned long long s = size;
    return WrapCreated(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                          static_cast<DWORD>(s >> 32),
                                          static_cast<DWORD>(s & 0xffffffffu),
                                          FullName(name).c_str()),
                       taken);
}

bool WaitEvent(Object* event, int timeoutMs)
{
    if (!event)
        return false;
    DWORD t = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    return WaitForSingleObject(event->handle, t) == WAIT_OBJECT_0;
}

std::uint32_t CurrentProcessId()
{
    return GetCurrentProcessId();
}

} // namespace zv::ipc
