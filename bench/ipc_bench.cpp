// One Execute round trip against the engine stand-in in a second process,
// against the floor of the machine and of the primitives it is made of:
//
// - a bare futex ping-pong between two processes (a word each way, woken and
//   waited for with nothing else): the least that any two-process exchange
//   over shared memory costs here when each side sleeps as soon as it waits;
//   and the same with each side looking at its word for up to 50 us before
//   it sleeps, unless the word's last poster ran on its CPU, as the engine
//   link's waits do (ZORVANI_IPC_SPIN_US changes theirs, not this one's);
// - the same ping-pong over the primitives the engine link had before its
//   events were futexes (a robust mutex, process-shared condition variables
//   under robust mutexes, a process check between 5 ms slices), kept here
//   only so that the two can be compared in one run;
// - a ping-pong over the engine link's own primitives (mutex taken and given
//   back, result event reset, request event set, wait for the result or the
//   process's end);
// - Execute "outv 1" over shared memory, with the stand-in keeping no log and
//   logging to a file as it usually does; and over CPX on loopback (a TCP
//   connection per request, the stand-in's CPX server passing it through its
//   block).
//
// Each of them three times: with the processes placed by the scheduler, with
// both held to one CPU, and with each held to a CPU of its own. On a virtual
// machine a wake-up across CPUs costs the most and varies the most (the other
// CPU may have to be woken first), and the scheduler picks one placement or
// the other from one start of a partner to the next. So the first shows what a
// player's machine may see, and the other two show the link's own cost in each
// of the placements the scheduler mixes.
//
// After the table, the medians of the run and their ratios to the futex floor
// of the same placement.
// The machine is shared: run it with --benchmark_repetitions (9 unless asked
// otherwise) and interleaved repetitions, so that a busy spell falls on every
// benchmark alike.
#include "game/caos_connection.h"
#include "platform/engine_ipc.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <linux/futex.h>
#include <map>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

const char kGame[] = "Bench Engine";

// Where a benchmark's two processes run: its first argument.
enum Where : std::int64_t
{
    kScheduler, // wherever the scheduler puts them
    kOneCpu,    // both on the CPU this process is on
    kTwoCpus    // the partner on another CPU than this process
};

// Holds the partner (whatever this process starts meanwhile, which inherits
// the placement of the thread that starts it) and then this process where
// asked; gives back the old placement at the end. Nothing, for kScheduler.
class Placement
{
  public:
    explicit Placement(std::int64_t where) : m_where(where)
    {
        if (where == kScheduler || sched_getaffinity(0, sizeof m_before, &m_before) != 0)
            return;
        const int here = sched_getcpu();
        m_mine = here >= 0 && CPU_ISSET(here, &m_before) ? here : FirstAllowed(-1);
        m_partners = where == kOneCpu ? m_mine : FirstAllowed(m_mine);
        m_asked = m_mine >= 0 && m_partners >= 0 && Hold(m_partners);
    }
    ~Placement()
    {
        if (m_asked)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;

    // Once the partner has started: this process goes to its own CPU. False
    // when a placement was asked for and could not be had.
    bool Settle() { return m_where == kScheduler || (m_asked && Hold(m_mine)); }

  private:
    // The first CPU this process may use other than `except`; -1 if none.
    int FirstAllowed(int except) const
    {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (cpu != except && CPU_ISSET(cpu, &m_before))
                return cpu;
        return -1;
    }
    static bool Hold(int cpu)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0;
    }

    std::int64_t m_where;
    cpu_set_t m_before;
    int m_mine = -1;
    int m_partners = -1;
    bool m_asked = false;
};

// Settles the placement once the partner runs; false (and the benchmark
// skipped) when the placement asked for could not be had.
bool Settled(benchmark::State& state, Placement& placement)
{
    if (placement.Settle())
        return true;
    state.SkipWithError("could not place the processes as asked");
    return false;
}

// --- a second process for the floors ----------------------------------------------

// Shared anonymous memory for a forked partner.
template <class T> T* MapShared()
{
    void* p = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : new (p) T();
}

template <class T> void UnmapShared(T* p)
{
    if (p)
        munmap(p, sizeof(T));
}

// Forks a partner that runs serve(shared) and ends with it (or with this process).
template <class T, class Serve> pid_t ForkPartner(T* shared, Serve serve)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        serve(shared);
        _exit(0);
    }
    return pid;
}

// --- the bare futex floor ------------------------------------------------------------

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

bool Passed(const timespec& deadline)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec != deadline.tv_sec ? now.tv_sec > deadline.tv_sec
                                         : now.tv_nsec >= deadline.tv_nsec;
}

long Futex(std::uint32_t* word, int op, std::uint32_t value)
{
    return syscall(SYS_futex, word, op, value, nullptr, nullptr, 0);
}

// One word each way: 0 empty, 1 posted, 2 empty with its reader asleep on it.
// Only a reader that said it sleeps costs its poster a wake-up call, as with a
// POSIX semaphore; anything less would not be a floor.
enum : std::uint32_t
{
    kEmpty,
    kPosted,
    kAsleep
};

// A word, and the CPU its last poster ran on (kept only by the looking ping-pong).
struct Slot
{
    std::uint32_t word = kEmpty;
    std::int32_t posterCpu = -1;
};

struct FutexPair
{
    Slot request;
    Slot reply;
    bool stop = false;
};

void Post(Slot* slot)
{
    if (__atomic_exchange_n(&slot->word, kPosted, __ATOMIC_ACQ_REL) == kAsleep)
        Futex(&slot->word, FUTEX_WAKE, 1);
}

// Empties the word if it is posted.
bool Take(Slot* slot)
{
    if (__atomic_load_n(&slot->word, __ATOMIC_ACQUIRE) != kPosted)
        return false;
    __atomic_store_n(&slot->word, kEmpty, __ATOMIC_RELAXED);
    return true;
}

// Returns once the word is posted, and empties it.
void Await(Slot* slot)
{
    std::uint32_t* word = &slot->word;
    for (;;)
    {
        if (Take(slot))
            return;
        std::uint32_t v = kEmpty;
        if (!__atomic_compare_exchange_n(word, &v, kAsleep, false, __ATOMIC_ACQ_REL,
                                         __ATOMIC_ACQUIRE) &&
            v != kAsleep)
            continue;
        Futex(word, FUTEX_WAIT, kAsleep);
    }
}

// The same as the engine link waits by default: the word looked at for up to
// 50 us before the sleep, unless its last poster ran on this CPU. Against this
// one the link's own cost shows apart from the way it waits.
constexpr long kLookNs = 50 * 1000;

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

void PostNoting(Slot* slot)
{
    __atomic_store_n(&slot->posterCpu, sched_getcpu(), __ATOMIC_RELAXED);
    Post(slot);
}

void LookThenAwait(Slot* slot)
{
    if (__atomic_load_n(&slot->posterCpu, __ATOMIC_RELAXED) != sched_getcpu())
    {
        const timespec until = MonotonicAfter(kLookNs);
        do
            for (int i = 0; i < 64; ++i)
            {
                if (Take(slot))
                    return;
                CpuRelax();
            }
        while (!Passed(until));
    }
    Await(slot);
}

struct Sleeping
{
    static void Post(Slot* slot) { ::Post(slot); }
    static void Wait(Slot* slot) { Await(slot); }
};

struct Looking
{
    static void Post(Slot* slot) { PostNoting(slot); }
    static void Wait(Slot* slot) { LookThenAwait(slot); }
};

// The partner's side: answers every request until told to stop.
template <class Way> void ServeFutex(FutexPair* p)
{
    for (;;)
    {
        Way::Wait(&p->request);
        if (__atomic_load_n(&p->stop, __ATOMIC_ACQUIRE))
            return;
        Way::Post(&p->reply);
    }
}

template <class Way> void FutexPingPong(benchmark::State& state)
{
    Placement placement(state.range(0));
    FutexPair* pair = MapShared<FutexPair>();
    const pid_t partner = pair ? ForkPartner(pair, ServeFutex<Way>) : -1;
    if (partner < 0)
    {
        state.SkipWithError("no partner process");
        UnmapShared(pair);
        return;
    }
    if (!Settled(state, placement))
    {
        kill(partner, SIGKILL);
        waitpid(partner, nullptr, 0);
        UnmapShared(pair);
        return;
    }
    for (auto _ : state)
    {
        Way::Post(&pair->request);
        Way::Wait(&pair->reply);
    }
    __atomic_store_n(&pair->stop, true, __ATOMIC_RELEASE);
    Post(&pair->request);
    waitpid(partner, nullptr, 0);
    UnmapShared(pair);
}

// state.range(1): 0 sleeps at once (the floor), 1 looks first.
void BM_FutexFloor(benchmark::State& state)
{
    if (state.range(1) == 1)
        FutexPingPong<Looking>(state);
    else
        FutexPingPong<Sleeping>(state);
}

// --- the primitives the engine link had before ------------------------------------

constexpr long kProcessCheckNs = 5 * 1000 * 1000;

void InitRobust(pthread_mutex_t* m)
{
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(m, &a);
    pthread_mutexattr_destroy(&a);
}

void LockRobust(pthread_mutex_t* m)
{
    if (pthread_mutex_lock(m) == EOWNERDEAD)
        pthread_mutex_consistent(m);
}

struct CondEvent
{
    pthread_mutex_t lock;
    pthread_cond_t changed;
    int signalled = 0;
    int manualReset = 0;
    bool stop = false;

    void Init(bool manual)
    {
        InitRobust(&lock);
        pthread_condattr_t ca;
        pthread_condattr_init(&ca);
        pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
        pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
        pthread_cond_init(&changed, &ca);
        pthread_condattr_destroy(&ca);
        manualReset = manual;
    }
    bool Take()
    {
        if (!signalled)
            return false;
        if (!manualReset)
            signalled = 0;
        return true;
    }
    void Set()
    {
        LockRobust(&lock);
        signalled = 1;
        pthread_cond_broadcast(&changed);
        pthread_mutex_unlock(&lock);
    }
    void Reset()
    {
        LockRobust(&lock);
        signalled = 0;
        pthread_mutex_unlock(&lock);
    }
    // The engine's side: no time-out.
    bool Wait()
    {
        LockRobust(&lock);
        while (!signalled)
            if (pthread_cond_wait(&changed, &lock) == EOWNERDEAD)
                pthread_mutex_consistent(&lock);
        const bool fired = Take();
        const bool end = stop;
        pthread_mutex_unlock(&lock);
        return fired && !end;
    }
    // The client's side: slices, with a look at the process between them.
    bool WaitOrEnd(int pidfd)
    {
        for (;;)
        {
            LockRobust(&lock);
            if (!signalled)
            {
                const timespec until = MonotonicAfter(kProcessCheckNs);
                if (pthread_cond_clockwait(&changed, &lock, CLOCK_MONOTONIC, &until) == EOWNERDEAD)
                    pthread_mutex_consistent(&lock);
            }
            const bool fired = Take();
            pthread_mutex_unlock(&lock);
            if (fired)
                return true;
            pollfd p{pidfd, POLLIN, 0};
            if (poll(&p, 1, 0) != 0)
                return false;
        }
    }
};

struct CondLink
{
    pthread_mutex_t mutex;
    CondEvent request, result;
};

void ServeCondVar(CondLink* l)
{
    while (l->request.Wait())
        l->result.Set();
}

void BM_CondVarFloor(benchmark::State& state)
{
    Placement placement(state.range(0));
    CondLink* link = MapShared<CondLink>();
    if (link)
    {
        InitRobust(&link->mutex);
        link->request.Init(false);
        link->result.Init(true);
    }
    const pid_t partner = link ? ForkPartner(link, ServeCondVar) : -1;
    const int pidfd = partner > 0 ? static_cast<int>(syscall(SYS_pidfd_open, partner, 0)) : -1;
    if (pidfd < 0 || !Settled(state, placement))
    {
        if (pidfd < 0)
            state.SkipWithError("no partner process");
        else
            close(pidfd);
        if (partner > 0)
        {
            kill(partner, SIGKILL);
            waitpid(partner, nullptr, 0);
        }
        UnmapShared(link);
        return;
    }
    for (auto _ : state)
    {
        const timespec until = MonotonicAfter(500 * 1000 * 1000L);
        if (pthread_mutex_clocklock(&link->mutex, CLOCK_MONOTONIC, &until) == EOWNERDEAD)
            pthread_mutex_consistent(&link->mutex);
        link->result.Reset();
        link->request.Set();
        link->result.WaitOrEnd(pidfd);
        pthread_mutex_unlock(&link->mutex);
    }
    LockRobust(&link->request.lock);
    link->request.stop = true;
    pthread_mutex_unlock(&link->request.lock);
    link->request.Set();
    waitpid(partner, nullptr, 0);
    close(pidfd);
    UnmapShared(link);
}

// --- the engine link ---------------------------------------------------------------

// Starts a program and returns once it has printed its "ready" line.
bool StartReady(zvtest::ChildProcess& child, const std::vector<std::string>& args)
{
    zvtest::ChildOptions options;
    options.args = args;
    options.keepInputOpen = true;
    return child.Start(options) && child.WaitForLine("ready");
}

// The stand-in's CPX server, as engine-sim printed it before "ready".
EngineRoute CpxRouteOf(const zvtest::ChildProcess& engine)
{
    EngineRoute route;
    route.kind = EngineRoute::Kind::Cpx;
    const std::string out = engine.Output();
    const std::size_t at = out.find("cpx ");
    if (at != std::string::npos)
        zv::cpx::ParseEndpoint(out.substr(at + 4, out.find('\n', at) - at - 4), route.server);
    return route;
}

// "outv 1" and its answer, over the way given by state.range(1) (0 shared memory, 1 CPX),
// with the stand-in's log (state.range(2) 1) or without (0).
void BM_ExecuteRoundTrip(benchmark::State& state)
{
    Placement placement(state.range(0));
    const bool overCpx = state.range(1) == 1;
    const bool logged = state.range(2) == 1;
    state.SetLabel(std::string(overCpx ? "cpx" : "shared memory") +
                   (logged ? ", stand-in's log" : ", no log"));
    // The stand-in logs every exchange (to a file, not into memory) before it
    // signals the reply, so its log is part of the round trip; without it,
    // what is left is the link and the stand-in's interpreter.
    zvtest::TempDir dir;
    zvtest::ChildProcess engine;
    std::vector<std::string> args = {ENGINE_SIM_PATH, "--game", kGame, "--cpx", "127.0.0.1:0"};
    if (logged)
        args.insert(args.end(), {"--log", (dir.path() / "engine.log").string()});
    else
        args.push_back("--no-log");
    if (!StartReady(engine, args))
    {
        state.SkipWithError("the engine stand-in did not start");
        return;
    }
    if (!Settled(state, placement))
        return;
    CaosConnection connection(kGame, overCpx ? CpxRouteOf(engine) : EngineRoute{});
    // Made once: a wxString made from a C string goes through the locale's
    // converter, which the client never does (it turns bytes into text one to one).
    const wxString request = "outv 1";
    wxString reply;
    if (!connection.Execute(request, reply) || reply != "1")
    {
        state.SkipWithError("the engine stand-in did not answer");
        return;
    }
    for (auto _ : state)
    {
        connection.Execute(request, reply);
        benchmark::DoNotOptimize(reply);
    }
    connection.Disconnect();
    engine.Terminate();
    engine.Wait();
}

void BM_LinkPingPong(benchmark::State& state)
{
    Placement placement(state.range(0));
    namespace ipc = zv::ipc;
    const std::string name = std::string(kGame) + " floor";
    zvtest::ChildProcess peer;
    if (!StartReady(peer, {ZVTEST_IPC_PEER, "ping-pong", name}))
    {
        state.SkipWithError("the ping-pong peer did not start");
        return;
    }
    if (!Settled(state, placement))
        return;
    ipc::ObjectPtr mutex = ipc::OpenNamedMutex(name + "_mutex");
    ipc::ObjectPtr request = ipc::OpenNamedEvent(name + "_request");
    ipc::ObjectPtr result = ipc::OpenNamedEvent(name + "_result");
    ipc::ObjectPtr process = ipc::OpenProcess(static_cast<std::uint32_t>(peer.Id()));
    if (!mutex || !request || !result || !process)
    {
        state.SkipWithError("the ping-pong peer's objects are missing");
        return;
    }
    for (auto _ : state)
    {
        ipc::WaitMutex(mutex.get(), 500);
        ipc::ResetEvent(result.get());
        ipc::SetEvent(request.get());
        ipc::WaitEventOrProcessEnd(result.get(), process.get());
        ipc::ReleaseMutex(mutex.get());
    }
    // The peer ends when its input closes and removes its objects.
    peer.CloseInput();
    peer.Wait();
}

// The first argument of each is the placement (Where).
BENCHMARK(BM_FutexFloor)->ArgsProduct({{kScheduler, kOneCpu, kTwoCpus}, {0, 1}})->UseRealTime();
BENCHMARK(BM_CondVarFloor)->DenseRange(kScheduler, kTwoCpus)->UseRealTime();
BENCHMARK(BM_LinkPingPong)->DenseRange(kScheduler, kTwoCpus)->UseRealTime();
BENCHMARK(BM_ExecuteRoundTrip)
    ->ArgsProduct({{kScheduler, kOneCpu, kTwoCpus}, {0}, {0, 1}})
    ->Args({kScheduler, 1, 1})
    ->Args({kOneCpu, 1, 1})
    ->Args({kTwoCpus, 1, 1})
    ->UseRealTime();

// --- the summary ---------------------------------------------------------------------

// The console's table as usual, and the median (or the single run) of each benchmark kept.
class SummaryReporter : public benchmark::ConsoleReporter
{
  public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if ((median || single) && !run.error_occurred)
            {
                std::string key = run.run_name.function_name;
                if (!run.run_name.args.empty())
                    key += "/" + run.run_name.args;
                m_microseconds[key] = run.GetAdjustedRealTime() *
                                      benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond) /
                                      benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }

    void PrintSummary() const
    {
        const std::pair<const char*, const char*> placements[] = {
            {"0", "placed by the scheduler"},
            {"1", "both processes held to one CPU"},
            {"2", "each process held to a CPU of its own"},
        };
        const std::pair<const char*, const char*> rows[] = {
            {"BM_FutexFloor/%/0", "futex ping-pong (the floor)"},
            {"BM_FutexFloor/%/1", "futex ping-pong, looking before sleeping"},
            {"BM_CondVarFloor/", "mutex + condition variable ping-pong"},
            {"BM_LinkPingPong/", "engine link primitives ping-pong"},
            {"BM_ExecuteRoundTrip/%/0/0", "Execute \"outv 1\", shared memory"},
            {"BM_ExecuteRoundTrip/%/0/1", "  the same, stand-in logging to a file"},
            {"BM_ExecuteRoundTrip/%/1/1", "Execute \"outv 1\", CPX, logging"},
        };
        for (const auto& [placement, heading] : placements)
        {
            const auto floor =
                m_microseconds.find(std::string("BM_FutexFloor/") + placement + "/0");
            bool headed = false;
            for (const auto& [pattern, title] : rows)
            {
                // The placement is the first argument: appended, or put in for %.
                std::string key = pattern;
                const std::size_t mark = key.find('%');
                if (mark == std::string::npos)
                    key += placement;
                else
                    key.replace(mark, 1, placement);
                const auto it = m_microseconds.find(key);
                if (it == m_microseconds.end())
                    continue;
                if (!headed)
                    std::printf("\nMedians of this run, %s, against its futex floor:\n", heading);
                headed = true;
                std::printf("  %-40s %9.2f us", title, it->second);
                if (floor != m_microseconds.end() && floor->second > 0)
                    std::printf("  %6.2f x", it->second / floor->second);
                std::printf("\n");
            }
        }
    }

  private:
    std::map<std::string, double> m_microseconds;
};

} // namespace

int main(int argc, char** argv)
{
    zvtest::UseOwnIpcNamespace();
    // Defaults first, so that the same options on the command line win.
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=9";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    for (std::string* d : {&repetitions, &aggregates, &interleave})
        args.push_back(d->data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
