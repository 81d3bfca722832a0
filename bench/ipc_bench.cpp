// One Execute round trip against the engine stand-in in a second process,
// against the floor of the machine:
//
// - a bare futex ping-pong between two processes (a word each way, woken and
//   waited for with nothing else): the least that any two-process exchange
//   over shared memory costs here when each side sleeps as soon as it waits,
//   as the engine link's waits do;
// - a ping-pong over the engine link's own primitives (mutex taken and given
//   back, result event reset, request event set, wait for the result or the
//   process's end);
// - Execute "outv 1" over shared memory, with the stand-in keeping no log and
//   logging to a file as it usually does; and over CPX on loopback (a TCP
//   connection per request, the stand-in's CPX server passing it through its
//   block), which has no floor here.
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
// of the same placement; last, Execute's ratio in each placement.
// The machine is shared: run it with --benchmark_repetitions (9 unless asked
// otherwise) and interleaved repetitions, so that a busy spell falls on every
// benchmark alike.
#include "game/caos_connection.h"
#include "platform/engine_ipc.h"
#include "platform/shared_block.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <linux/futex.h>
#include <map>
#include <new>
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

struct FutexPair
{
    std::uint32_t request = kEmpty;
    std::uint32_t reply = kEmpty;
    bool stop = false;
};

void Post(std::uint32_t* word)
{
    if (__atomic_exchange_n(word, kPosted, __ATOMIC_ACQ_REL) == kAsleep)
        Futex(word, FUTEX_WAKE, 1);
}

// Returns once the word is posted, and empties it.
void Await(std::uint32_t* word)
{
    for (;;)
    {
        if (__atomic_load_n(word, __ATOMIC_ACQUIRE) == kPosted)
        {
            __atomic_store_n(word, kEmpty, __ATOMIC_RELAXED);
            return;
        }
        std::uint32_t v = kEmpty;
        if (!__atomic_compare_exchange_n(word, &v, kAsleep, false, __ATOMIC_ACQ_REL,
                                         __ATOMIC_ACQUIRE) &&
            v != kAsleep)
            continue;
        Futex(word, FUTEX_WAIT, kAsleep);
    }
}

// The partner's side: answers every request until told to stop.
void ServeFutex(FutexPair* p)
{
    for (;;)
    {
        Await(&p->request);
        if (__atomic_load_n(&p->stop, __ATOMIC_ACQUIRE))
            return;
        Post(&p->reply);
    }
}

void BM_FutexFloor(benchmark::State& state)
{
    Placement placement(state.range(0));
    FutexPair* pair = MapShared<FutexPair>();
    const pid_t partner = pair ? ForkPartner(pair, ServeFutex) : -1;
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
        Post(&pair->request);
        Await(&pair->reply);
    }
    __atomic_store_n(&pair->stop, true, __ATOMIC_RELEASE);
    Post(&pair->request);
    waitpid(partner, nullptr, 0);
    UnmapShared(pair);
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
    const zv::block::ObjectNames names = zv::block::NamesFor(name);
    ipc::ObjectPtr mutex = ipc::OpenNamedMutex(names.mutex);
    ipc::ObjectPtr request = ipc::OpenNamedEvent(names.request);
    ipc::ObjectPtr result = ipc::OpenNamedEvent(names.result);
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
BENCHMARK(BM_FutexFloor)->DenseRange(kScheduler, kTwoCpus)->UseRealTime();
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
        struct Row
        {
            const char* key; // % stands for the placement, the first argument
            const char* title;
            bool againstTheFloor; // CPX crosses a TCP connection, which the floor does not
        };
        const Row rows[] = {
            {"BM_FutexFloor/%", "futex ping-pong (the floor)", true},
            {"BM_LinkPingPong/%", "engine link primitives ping-pong", true},
            {"BM_ExecuteRoundTrip/%/0/0", "Execute \"outv 1\", shared memory", true},
            {"BM_ExecuteRoundTrip/%/0/1", "  the same, stand-in logging to a file", true},
            {"BM_ExecuteRoundTrip/%/1/1", "Execute \"outv 1\", CPX, logging", false},
        };
        for (const auto& [placement, heading] : placements)
        {
            const double floor = Median("BM_FutexFloor/%", placement);
            bool headed = false;
            for (const Row& row : rows)
            {
                const double us = Median(row.key, placement);
                if (us <= 0)
                    continue;
                if (!headed)
                    std::printf("\nMedians of this run, %s, against its futex floor:\n", heading);
                headed = true;
                std::printf("  %-40s %9.2f us", row.title, us);
                if (row.againstTheFloor && floor > 0)
                    std::printf("  %6.2f x", us / floor);
                std::printf("\n");
            }
        }
        std::printf("\nExecute \"outv 1\" over shared memory (no log) against the futex floor:\n");
        for (const auto& [placement, heading] : placements)
        {
            const double floor = Median("BM_FutexFloor/%", placement);
            const double execute = Median("BM_ExecuteRoundTrip/%/0/0", placement);
            if (floor > 0 && execute > 0)
                std::printf("  %-40s %9.2f us / %9.2f us = %6.2f x\n", heading, execute, floor,
                            execute / floor);
            else
                std::printf("  %-40s not measured in this run\n", heading);
        }
    }

  private:
    // The median kept for the benchmark `key` with its % replaced by the
    // placement; 0 when it did not run.
    double Median(std::string key, const char* placement) const
    {
        key.replace(key.find('%'), 1, placement);
        const auto it = m_microseconds.find(key);
        return it == m_microseconds.end() ? 0 : it->second;
    }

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
