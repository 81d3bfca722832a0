// The engine's four named objects emulated on POSIX shared memory.
//
// Each object is a shared-memory object named after the game name and suffix
// (with an optional namespace prefix from ZORVANI_IPC_NAMESPACE, which keeps
// parallel tests and demos apart the way Windows sessions do). The mutex is a
// robust process-shared mutex, so an owner that dies gives "abandoned" as on
// Windows. An event is a flag with a condition variable. Windows removes a
// named object when its creator's last handle goes; here an object whose
// creator has died counts as absent, which is what a client of a crashed
// engine sees there too.
#include "platform/engine_ipc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zv::ipc
{
namespace
{

constexpr std::uint32_t kMutexTag = 0x5a764d78; // "ZvMx"
constexpr std::uint32_t kEventTag = 0x5a764576; // "ZvEv"

// How often a wait for the engine's reply looks at the engine's process.
constexpr long kProcessCheckNs = 5 * 1000 * 1000;

struct SharedHeader
{
    volatile std::uint32_t tag; // written last: the object is ready
    std::int32_t creator;
};

struct SharedMutex
{
    SharedHeader header;
    pthread_mutex_t mutex;
};

struct SharedEvent
{
    SharedHeader header;
    pthread_mutex_t lock;
    pthread_cond_t changed;
    std::int32_t signalled;
    std::int32_t manualReset;
};

enum class Kind
{
    Mutex,
    Event,
    Mapping,
    Process
};

} // namespace

struct Object
{
    explicit Object(Kind k) : kind(k) {}
    Kind kind;
    std::string shmName; // set for the creator only: it removes the name on close
    int fd = -1;
    void* shared = nullptr;
    std::size_t sharedSize = 0;
    pid_t pid = 0;
    int pidfd = -1;
};

namespace
{

std::string ShmName(const std::string& name)
{
    std::string out = "/";
    if (const char* ns = std::getenv("ZORVANI_IPC_NAMESPACE"))
        out += ns;
    // A shared-memory name may hold no further slash; escape it losslessly.
    for (char c : name)
    {
        if (c == '/')
            out += "%2F";
        else if (c == '%')
            out += "%25";
        else
            out += c;
    }
    return out;
}

bool ProcessAlive(pid_t pid)
{
    if (pid <= 0)
        return false;
    if (kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // A killed child that nobody has reaped yet still answers kill(); it has ended.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    if (FILE* f = std::fopen(path, "r"))
    {
        char buf[512];
        std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = '\0';
        const char* close = std::strrchr(buf, ')');
        if (close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X'))
            return false;
    }
    return true;
}

void LockRobust(pthread_mutex_t* m)
{
    if (pthread_mutex_lock(m) == EOWNERDEAD)
        pthread_mutex_consistent(m);
}

timespec MonotonicAfter(long ns)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1000000000L)
    {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

ObjectPtr OpenShared(const std::string& name, Kind kind, std::size_t size, std::uint32_t tag)
{
    int fd = shm_open(ShmName(name).c_str(), O_RDWR, 0);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < size)
    {
        close(fd);
        return nullptr;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
    {
        close(fd);
        return nullptr;
    }
    auto* header = static_cast<SharedHeader*>(p);
    if (header->tag != tag || !ProcessAlive(header->creator))
    {
        munmap(p, size);
        close(fd);
        return nullptr;
    }
    ObjectPtr o(new Object(kind));
    o->fd = fd;
    o->shared = p;
    o->sharedSize = size;
    return o;
}

// True when a mutex or event of that name belongs to an engine that still runs.
// A mapping carries no owner; the engine's mutex and events, made first, tell.
bool OwnedByLiveEngine(const std::string& shm, std::size_t size)
{
    int fd = shm_open(shm.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    struct stat st;
    bool live = false;
    if (fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) >= size)
    {
        void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED)
        {
            const auto* header = static_cast<const SharedHeader*>(p);
            live = (header->tag == kMutexTag || header->tag == kEventTag) &&
                   ProcessAlive(header->creator);
            munmap(p, size);
        }
    }
    close(fd);
    return live;
}

ObjectPtr CreateShared(const std::string& name, Kind kind, std::size_t size, bool* taken)
{
    std::string shm = ShmName(name);
    if (taken)
        *taken = false;
    if (kind != Kind::Mapping && OwnedByLiveEngine(shm, sizeof(SharedHeader)))
    {
        if (taken)
            *taken = true;
        return nullptr;
    }
    shm_unlink(shm.c_str());
    int fd = shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return nullptr;
    void* p = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0)
        p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
    {
        close(fd);
        shm_unlink(shm.c_str());
        return nullptr;
    }
    ObjectPtr o(new Object(kind));
    o->shmName = shm;
    o->fd = fd;
    o->shared = p;
    o->sharedSize = size;
    return o;
}

void InitRobustMutex(pthread_mutex_t* m)
{
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(m, &a);
    pthread_mutexattr_destroy(&a);
}

SharedEvent* EventOf(Object* o)
{
    return (o && o->kind == Kind::Event) ? static_cast<SharedEvent*>(o->shared) : nullptr;
}

// Takes the flag if set (clearing it for an auto-reset event). Caller holds the lock.
bool TakeSignal(SharedEvent* e)
{
    if (!e->signalled)
        return false;
    if (!e->manualReset)
        e->signalled = 0;
    return true;
}

bool ProcessEnded(Object* process)
{
    if (process->pidfd >= 0)
    {
        pollfd p{process->pidfd, POLLIN, 0};
        return poll(&p, 1, 0) != 0; // readable (ended) or an error
    }
    return !ProcessAlive(process->pid);
}

} // namespace

void Close(Object* o)
{
    if (!o)
        return;
    if (o->shared)
        munmap(o->shared, o->sharedSize);
    if (o->fd >= 0)
        close(o->fd);
    if (!o->shmName.empty())
        shm_unlink(o->shmName.c_str());
    if (o->pidfd >= 0)
        close(o->pidfd);
    delete o;
}

void SetEvent(Object* o)
{
    if (SharedEvent* e = EventOf(o))
    {
        LockRobust(&e->lock);
        e->signalled = 1;
        pthread_cond_broadcast(&e->changed);
        pthread_mutex_unlock(&e->lock);
    }
}

void ResetEvent(Object* o)
{
    if (SharedEvent* e = EventOf(o))
    {
        LockRobust(&e->lock);
        e->signalled = 0;
        pthread_mutex_unlock(&e->lock);
    }
}

MutexWait WaitMutex(Object* o, unsigned timeoutMs)
{
    if (!o || o->kind != Kind::Mutex)
        return MutexWait::Failed;
    auto* m = static_cast<SharedMutex*>(o->shared);
    timespec deadline = MonotonicAfter(static_cast<long>(timeoutMs % 1000) * 1000000L);
    deadline.tv_sec += timeoutMs / 1000;
    int rc = pthread_mutex_clocklock(&m->mutex, CLOCK_MONOTONIC, &deadline);
    switch (rc)
    {
    case 0:
        return MutexWait::Acquired;
    case EOWNERDEAD:
        // Like Windows: the waiter now owns an abandoned mutex; it stays usable.
        pthread_mutex_consistent(&m->mutex);
        return MutexWait::Abandoned;
    case ETIMEDOUT:
        return MutexWait::TimedOut;
    default:
        return MutexWait::Failed;
    }
}

void ReleaseMutex(Object* o)
{
    if (o && o->kind == Kind::Mutex)
        pthread_mutex_unlock(&static_cast<SharedMutex*>(o->shared)->mutex);
}

ObjectPtr OpenNamedMutex(const std::string& name)
{
    return OpenShared(name, Kind::Mutex, sizeof(SharedMutex), kMutexTag);
}

ObjectPtr OpenNamedEvent(const std::string& name)
{
    return OpenShared(name, Kind::Event, sizeof(SharedEvent), kEventTag);
}

ObjectPtr OpenNamedMapping(const std::string& name)
{
    int fd = shm_open(ShmName(name).c_str(), O_RDWR, 0);
    if (fd < 0)
        return nullptr;
    ObjectPtr o(new Object(Kind::Mapping));
    o->fd = fd;
    return o;
}

ViewPtr MapView(Object* o, std::size_t* size)
{
    if (size)
        *size = 0;
    if (!o || o->kind != Kind::Mapping)
        return nullptr;
    struct stat st;
    if (fstat(o->fd, &st) != 0 || st.st_size <= 0)
        return nullptr;
    void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE,
                   MAP_SHARED, o->fd, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto mapped = static_cast<std::size_t>(st.st_size);
    if (size)
        *size = mapped;
    return ViewPtr(static_cast<unsigned char*>(p), ViewCloser{mapped});
}

void UnmapView(void* view, std::size_t size)
{
    if (view)
        munmap(view, size);
}

ObjectPtr OpenProcess(std::uint32_t pid)
{
    const pid_t p = static_cast<pid_t>(pid);
    if (pid == 0 || p <= 0)
        return nullptr;
    // A pidfd names the process itself and reports its end; only where the
    // kernel has none is the process looked up by number.
    int pidfd = -1;
#ifdef SYS_pidfd_open
    pidfd = static_cast<int>(syscall(SYS_pidfd_open, p, 0));
    if (pidfd < 0 && errno == ESRCH)
        return nullptr;
#endif
    if (pidfd < 0 && !ProcessAlive(p))
        return nullptr;
    ObjectPtr o(new Object(Kind::Process));
    o->pid = p;
    o->pidfd = pidfd;
    return o;
}

ReplyWait WaitEventOrProcessEnd(Object* event, Object* process)
{
    SharedEvent* e = EventOf(event);
    if (!e || !process || process->kind != Kind::Process)
        return ReplyWait::Failed;
    for (;;)
    {
        LockRobust(&e->lock);
        if (!e->signalled)
        {
            timespec until = MonotonicAfter(kProcessCheckNs);
            int rc = pthread_cond_clockwait(&e->changed, &e->lock, CLOCK_MONOTONIC, &until);
            if (rc == EOWNERDEAD)
                pthread_mutex_consistent(&e->lock);
        }
        bool fired = TakeSignal(e);
        pthread_mutex_unlock(&e->lock);
        if (fired)
            return ReplyWait::Signalled;
        if (ProcessEnded(process))
        {
            // The result event comes first: a reply that made it counts.
            LockRobust(&e->lock);
            fired = TakeSignal(e);
            pthread_mutex_unlock(&e->lock);
            return fired ? ReplyWait::Signalled : ReplyWait::ProcessEnded;
        }
    }
}

ObjectPtr CreateNamedMutex(const std::string& name, bool* taken)
{
    ObjectPtr o = CreateShared(name, Kind::Mutex, sizeof(SharedMutex), taken);
    if (!o)
        return nullptr;
    auto* m = static_cast<SharedMutex*>(o->shared);
    InitRobustMutex(&m->mutex);
    m->header.creator = static_cast<std::int32_t>(getpid());
    __atomic_store_n(&m->header.tag, kMutexTag, __ATOMIC_RELEASE);
    return o;
}

ObjectPtr CreateNamedEvent(const std::string& name, bool manualReset, bool* taken)
{
    ObjectPtr o = CreateShared(name, Kind::Event, sizeof(SharedEvent), taken);
    if (!o)
        return nullptr;
    auto* e = static_cast<SharedEvent*>(o->shared);
    InitRobustMutex(&e->lock);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    pthread_cond_init(&e->changed, &ca);
    pthread_condattr_destroy(&ca);
    e->signalled = 0;
    e->manualReset = manualReset ? 1 : 0;
    e->header.creator = static_cast<std::int32_t>(getpid());
    __atomic_store_n(&e->header.tag, kEventTag, __ATOMIC_RELEASE);
    return o;
}

ObjectPtr CreateNamedMapping(const std::string& name, std::size_t size, bool* taken)
{
    ObjectPtr o = CreateShared(name, Kind::Mapping, size, taken);
    if (!o)
        return nullptr;
    // The creator maps it through MapView like everybody else.
    munmap(o->shared, o->sharedSize);
    o->shared = nullptr;
    o->sharedSize = 0;
    return o;
}

bool WaitEvent(Object* o, int timeoutMs)
{
    SharedEvent* e = EventOf(o);
    if (!e)
        return false;
    timespec until = MonotonicAfter(0);
    if (timeoutMs >= 0)
    {
        until.tv_sec += timeoutMs / 1000;
        until.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L)
        {
            until.tv_nsec -= 1000000000L;
            ++until.tv_sec;
        }
    }
    LockRobust(&e->lock);
    while (!e->signalled)
    {
        int rc = timeoutMs < 0
                     ? pthread_cond_wait(&e->changed, &e->lock)
                     : pthread_cond_clockwait(&e->changed, &e->lock, CLOCK_MONOTONIC, &until);
        if (rc == EOWNERDEAD)
            pthread_mutex_consistent(&e->lock);
        else if (rc == ETIMEDOUT)
            break;
    }
    bool fired = TakeSignal(e);
    pthread_mutex_unlock(&e->lock);
    return fired;
}

std::uint32_t CurrentProcessId()
{
    return static_cast<std::uint32_t>(getpid());
}

} // namespace zv::ipc
