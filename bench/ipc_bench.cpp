// One Execute round trip against the engine stand-in in a second process,
// beside the floor: a bare two-process ping-pong over the same primitives
// (mutex taken and given back, result event reset, request event set, wait
// for the result or the process's end); and the same round trip over CPX on
// loopback (a TCP connection per request, the stand-in's CPX server passing it
// through its block), to compare with the shared-memory one in the same run.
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

// "outv 1" and its answer, over the way given by state.range(0): 0 shared memory, 1 CPX.
void BM_ExecuteRoundTrip(benchmark::State& state)
{
    const bool overCpx = state.range(0) == 1;
    state.SetLabel(overCpx ? "cpx" : "shared memory");
    // The stand-in logs every exchange: to a file, not into memory.
    zvtest::TempDir dir;
    zvtest::ChildProcess engine;
    if (!StartReady(engine, {ENGINE_SIM_PATH, "--game", kGame, "--log",
                             (dir.path() / "engine.log").string(), "--cpx", "127.0.0.1:0"}))
    {
        state.SkipWithError("the engine stand-in did not start");
        return;
    }
    CaosConnection connection(kGame, overCpx ? CpxRouteOf(engine) : EngineRoute{});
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
BENCHMARK(BM_ExecuteRoundTrip)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    zvtest::UseOwnIpcNamespace();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
