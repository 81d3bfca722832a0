// One Execute round trip against the engine stand-in in a second process,
// beside the floor: a bare two-process ping-pong over the same primitives
// (mutex taken and given back, result event reset, request event set, wait
// for the result or the process's end).
#include "game/caos_connection.h"
#include "platform/engine_ipc.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const char kGame[] = "Bench Engine";

std::string Namespace()
{
    return "zvbench" + std::to_string(getpid()) + "-";
}

// Starts engine-sim and returns once it has printed its first line ("ready").
pid_t StartEngine()
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0)
    {
        dup2(out[1], 1);
        close(out[0]);
        execl(ENGINE_SIM_PATH, ENGINE_SIM_PATH, "--game", kGame, "--log", "/dev/null",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
    {
    }
    close(out[0]);
    return child;
}

void StopProcess(pid_t child)
{
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
}

void BM_ExecuteRoundTrip(benchmark::State& state)
{
    pid_t engine = StartEngine();
    CaosConnection connection(kGame);
    wxString reply;
    if (!connection.Execute("outv 1", reply) || reply != "1")
    {
        state.SkipWithError("the engine stand-in did not answer");
        StopProcess(engine);
        return;
    }
    for (auto _ : state)
    {
        connection.Execute("outv 1", reply);
        benchmark::DoNotOptimize(reply);
    }
    StopProcess(engine);
}

void BM_BarePingPong(benchmark::State& state)
{
    const std::string name = std::string(kGame) + " floor";
    pid_t child = fork();
    if (child == 0)
    {
        zv::ipc::Object* mutex = zv::ipc::CreateNamedMutex(name + "_mutex");
        zv::ipc::Object* request = zv::ipc::CreateNamedEvent(name + "_request", false);
        zv::ipc::Object* result = zv::ipc::CreateNamedEvent(name + "_result", true);
        if (!mutex || !request || !result)
            _exit(1);
        // Stopped by SIGTERM: leave no objects behind.
        static volatile std::sig_atomic_t stop = 0;
        std::signal(SIGTERM, [](int) { stop = 1; });
        while (!stop)
            if (zv::ipc::WaitEvent(request, 100))
                zv::ipc::SetEvent(result);
        zv::ipc::Close(result);
        zv::ipc::Close(request);
        zv::ipc::Close(mutex);
        _exit(0);
    }
    zv::ipc::Object* mutex = nullptr;
    while (!(mutex = zv::ipc::OpenNamedMutex(name + "_mutex")))
        usleep(1000);
    zv::ipc::Object* request = nullptr;
    zv::ipc::Object* result = nullptr;
    while (!(request = zv::ipc::OpenNamedEvent(name + "_request")) ||
           !(result = zv::ipc::OpenNamedEvent(name + "_result")))
    {
        zv::ipc::Close(request);
        usleep(1000);
    }
    zv::ipc::Object* process = zv::ipc::OpenProcess(static_cast<std::uint32_t>(child));
    for (auto _ : state)
    {
        zv::ipc::WaitMutex(mutex, 500);
        zv::ipc::ResetEvent(result);
        zv::ipc::SetEvent(request);
        zv::ipc::WaitEventOrProcessEnd(result, process);
        zv::ipc::ReleaseMutex(mutex);
    }
    zv::ipc::Close(process);
    zv::ipc::Close(result);
    zv::ipc::Close(request);
    zv::ipc::Close(mutex);
    StopProcess(child);
}

BENCHMARK(BM_BarePingPong)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ExecuteRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("ZORVANI_IPC_NAMESPACE", Namespace().c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
