// One Execute round trip against the engine stand-in in a second process,
// beside the floor: a bare two-process ping-pong over the same primitives
// (mutex taken and given back, result event reset, request event set, wait
// for the result or the process's end).
#include "game/caos_connection.h"
#include "platform/engine_ipc.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

const char kGame[] = "Bench Engine";

// Starts a program and returns once it has printed its "ready" line.
bool StartReady(zvtest::ChildProcess& child, const std::vector<std::string>& args)
{
    zvtest::ChildOptions options;
    options.args = args;
    options.keepInputOpen = true;
    return child.Start(options) && child.WaitForLine("ready");
}

void BM_ExecuteRoundTrip(benchmark::State& state)
{
    // The stand-in logs every exchange: to a file, not into memory.
    zvtest::TempDir dir;
    zvtest::ChildProcess engine;
    if (!StartReady(engine, {ENGINE_SIM_PATH, "--game", kGame, "--log",
                             (dir.path() / "engine.log").string()}))
    {
        state.SkipWithError("the engine stand-in did not start");
        return;
    }
    CaosConnection connection(kGame);
    wxString reply;
    if (!connection.Execute("outv 1", reply) || reply != "1")
    {
        state.SkipWithError("the engine stand-in did not answer");
        return;
    }
    for (auto _ : state)
    {
        connection.Execute("outv 1", reply);
        benchmark::DoNotOptimize(reply);
    }
    connection.Disconnect();
    engine.Terminate();
    engine.Wait();
}

void BM_BarePingPong(benchmark::State& state)
{
    namespace ipc = zv::ipc;
    const std::string name = std::string(kGame) + " floor";
    zvtest::ChildProcess peer;
    if (!StartReady(peer, {ZVTEST_IPC_PEER, "ping-pong", name}))
    {
        state.SkipWithError("the ping-pong peer did not start");
        return;
    }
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

BENCHMARK(BM_BarePingPong)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ExecuteRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    zvtest::UseOwnIpcNamespace();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
