// The engine's four named objects emulated on POSIX shared memory.
//
// Each object is a shared-memory object named after the game name and suffix
// (with an optional namespace prefix from ZORVANI_IPC_NAMESPACE, which keeps
// parallel tests and demos apart the way Windows sessions do). The mutex is a
// robust process-shared mutex, so an owner that dies gives "abandoned" as on
// Windows. An event is a futex word in its shared object: every request costs
// a set and a wait on each side, and a futex keeps both in user space unless
// a thread really has to sleep or be woken. Windows removes a named object
// when its creator's last handle goes; here an object whose creator has died
// counts as absent, which is what a client of a crashed engine sees there too.
#include "platform/engine_ipc.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <new>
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
// An event of another layout (an older build) carries another tag and is not used.
constexpr std::uint32_t kEventTag = 0x5a764633; // "ZvF3"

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
    // The futex word: 1 while the event is set, 0 while it is clear.
    std::uint32_t state;
    // Threads of any process inside a wait on the event. A set that finds none
    // makes no system call, as when the other side has not reached its wait
    // yet. A waiter that died inside its wait stays counted; that costs
    // needless wake-ups, never a lost one.
    std::uint32_t waiters;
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

timespec MonotonicAfterMs(unsigned ms)
{
    timespec t = MonotonicAfter(static_cast<long>(ms % 1000) * 1000000L);
    t.tv_sec += ms / 1000;
    return t;
}

bool Before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The word is in memory that other processes map, so the futex calls are the
// shared kind (no FUTEX_PRIVATE_FLAG).

// Sleeps while *word holds expected, until woken or until the monotonic
// deadline (null: none). 0 when woken, else the errno: EAGAIN (the word had
// changed already), EINTR, ETIMEDOUT or a real failure.
int FutexWait(std::uint32_t* word, std::uint32_t expected, const timespec* deadline)
{
    // The bitset form takes an absolute time, so a wait interrupted by a
    // signal or woken for nothing goes back to sleep with the same deadline.
    if (syscall(SYS_futex, word, FUTEX_WAIT_BITSET, expected, deadline, nullptr,
                FUTEX_BITSET_MATCH_ANY) == 0)
        return 0;
    return errno;
}

void FutexWake(std::uint32_t* word, int count)
{
    syscall(SYS_futex, word, FUTEX_WAKE, count, nullptr, nullptr, 0);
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

// Takes the signal if the event is set, clearing it for an auto-reset event:
// of several waiters on one signal exactly one wins.
bool TakeSignal(SharedEvent* e)
{
    if (__atomic_load_n(&e->state, __ATOMIC_SEQ_CST) == 0)
        return false;
    if (e->manualReset)
        return true;
    std::uint32_t set = 1;
    return __atomic_compare_exchange_n(&e->state, &set, 0u, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
}

enum class Sleep
{
    Signalled,
    DeadlinePassed,
    Failed
};

// Takes the event's signal, sleeping until there is one or until the deadline
// (null: none). The caller counts itself among the waiters first: a setter
// that saw no waiter would not wake it.
Sleep SleepForSignal(SharedEvent* e, const timespec* deadline)
{
    for (;;)
    {
        // Whatever ended the sleep (a wake-up, a signal, a change before it
        // began), the word is what tells; a wake-up that another waiter's
        // take made stale is slept through.
        if (TakeSignal(e))
            return Sleep::Signalled;
        switch (FutexWait(&e->state, 0, deadline))
        {
        case 0:
        case EAGAIN:
        case EINTR:
            break;
        case ETIMEDOUT:
            return TakeSignal(e) ? Sleep::Signalled : Sleep::DeadlinePassed;
        default:
            return Sleep::Failed;
        }
    }
}

// Counts the caller among the waiters while it is in scope.
class Waiting
{
  public:
    explicit Waiting(SharedEvent* e) : m_event(e)
    {
        // Ordered before the caller's next look at the word; SetEvent orders
        // its change of the word before its look at the count. So either the
        // waiter sees the signal or the setter sees the waiter.
        __atomic_add_fetch(&m_event->waiters, 1u, __ATOMIC_SEQ_CST);
    }
    ~Waiting() { __atomic_sub_fetch(&m_event->waiters, 1u, __ATOMIC_SEQ_CST); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

  private:
    SharedEvent* m_event;
};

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
    delete o;
}

void SetEvent(Object* o)
{
    SharedEvent* e = EventOf(o);
    if (!e)
        return;
    // A thread sleeps only while the word is 0, so only the change from 0 to 1
    // has anyone to wake. A manual-reset event releases every waiter; an
    // auto-reset one a single thread, which takes the signal or, if a newcomer
    // took it first, sleeps on.
    if (__atomic_exchange_n(&e->state, 1u, __ATOMIC_SEQ_CST) == 0 &&
        __atomic_load_n(&e->waiters, __ATOMIC_SEQ_CST) != 0)
        FutexWake(&e->state, e->manualReset ? INT_MAX : 1);
}

void ResetEvent(Object* o)
{
    if (SharedEvent* e = EventOf(o))
        __atomic_store_n(&e->state, 0u, __ATOMIC_SEQ_CST);
}

MutexWait WaitMutex(Object* o, unsigned timeoutMs)
{
    if (!o || o->kind != Kind::Mutex)
        return MutexWait::Failed;
    auto* m = static_cast<SharedMutex*>(o->shared);
    const timespec deadline = MonotonicAfterMs(timeoutMs);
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
    // The process is known by its number alone. The kernel hands a number out
    // again only after it has gone round all the others, far longer than the
    // few milliseconds between two looks at it while a reply is awaited. A
    // process that has ended but not been reaped yet can still be opened, as
    // on Windows; the wait then finds it ended.
    if (pid == 0 || p <= 0 || (kill(p, 0) != 0 && errno != EPERM))
        return nullptr;
    ObjectPtr o(new Object(Kind::Process));
    o->pid = p;
    return o;
}

ReplyWait WaitEventOrProcessEnd(Object* event, Object* process, int timeoutMs)
{
    SharedEvent* e = EventOf(event);
    if (!e || !process || process->kind != Kind::Process)
        return ReplyWait::Failed;
    const timespec deadline =
        MonotonicAfterMs(timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 0);
    // A futex cannot be woken by a process's end: the sleep is cut into slices
    // and the process looked at between them.
    Waiting waiting(e);
    for (;;)
    {
        timespec slice = MonotonicAfter(kProcessCheckNs);
        const bool last = timeoutMs >= 0 && !Before(slice, deadline);
        if (last)
            slice = deadline;
        switch (SleepForSignal(e, &slice))
        {
        case Sleep::Signalled:
            return ReplyWait::Signalled;
        case Sleep::Failed:
            return ReplyWait::Failed;
        case Sleep::DeadlinePassed:
            break;
        }
        // The result event comes first: a reply that made it counts.
        if (!ProcessAlive(process->pid))
            return TakeSignal(e) ? ReplyWait::Signalled : ReplyWait::ProcessEnded;
        if (last)
            return TakeSignal(e) ? ReplyWait::Signalled : ReplyWait::TimedOut;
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
    e->state = 0;
    e->waiters = 0;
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
    if (TakeSignal(e))
        return true;
    if (timeoutMs == 0)
        return false;
    const timespec deadline =
        MonotonicAfterMs(timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 0);
    Waiting waiting(e);
    return SleepForSignal(e, timeoutMs < 0 ? nullptr : &deadline) == Sleep::Signalled;
}

std::uint32_t CurrentProcessId()
{
    return static_cast<std::uint32_t>(getpid());
}

} // namespace zv::ipc
