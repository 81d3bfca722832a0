// What one call of the caos tool costs an add-on author's loop: the whole
// program, started, "outv 1" sent to the stand-in (another process, through
// its shared memory) and its reply written, against /bin/true, the least a
// program started by a script can cost. The two take turns, the one to go
// first alternating, so that a change of load falls on both; each run is
// timed from the spawn to the reaped exit, its output going to /dev/null.
//
//   caos_start_bench [ROUNDS]     rounds of one caos and one /bin/true (default 301,
//                                 or $ZORVANI_BENCH_ROUNDS)
//
// Medians with their quartiles, and the median of the rounds' ratios last.
#include "bench_support.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{

const char kTrue[] = "/bin/true";

// Runs the program to its end and gives the time that took in milliseconds, or
// -1 when it could not start or did not end with status 0.
double TimedRun(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    int status = 0;
    const bool ended = error == 0 && waitpid(pid, &status, 0) == pid;
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "caos_start_bench: %s did not run to a clean end\n", argv[0]);
        return -1;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : zvbench::Rounds(301);
    if (rounds < 1)
    {
        std::fprintf(stderr, "usage: caos_start_bench [ROUNDS]\n");
        return 2;
    }

    zvtest::UseOwnIpcNamespace();
    zvtest::ChildOptions standIn;
    standIn.args = {ENGINE_SIM_PATH, "--no-log"};
    zvtest::ChildProcess engine;
    if (!engine.Start(standIn) || !engine.WaitForLine("ready"))
    {
        std::fprintf(stderr, "caos_start_bench: the stand-in did not start: %s\n",
                     engine.Errors().c_str());
        return 1;
    }
    const std::vector<std::string> caos = {CAOS_TOOL_PATH, "outv 1"};
    // The figure is only worth something if the tool really got the engine's answer.
    const zvtest::RunResult check = zvtest::Run(caos);
    if (check.status != 0 || check.output != "1")
    {
        std::fprintf(stderr, "caos_start_bench: caos answered %d \"%s\" (%s)\n", check.status,
                     check.output.c_str(), check.errors.c_str());
        return 1;
    }
    const std::vector<std::string> floor = {kTrue};

    // Warm the page cache and the engine's thread for both.
    for (int i = 0; i < 10; ++i)
        TimedRun(caos), TimedRun(floor);

    zvbench::Turns turns;
    const bool ran = zvbench::TakeTurns(
        rounds, [&] { return TimedRun(caos); }, [&] { return TimedRun(floor); }, turns);
    engine.Terminate();
    engine.Wait();
    if (!ran)
        return 1;

    std::printf("caos_start_bench: %d rounds, spawn to reaped exit, medians in ms (quartiles)\n",
                rounds);
    zvbench::PrintFigure("caos 'outv 1' against the stand-in", zvbench::QuartilesOf(turns.client),
                         "ms");
    zvbench::PrintFigure("/bin/true", zvbench::QuartilesOf(turns.floor), "ms");
    zvbench::PrintFigure("caos / true, each round", zvbench::QuartilesOf(turns.ratio), "x");
    const double ratio = zvbench::Median(turns.ratio);
    zvbench::PrintRatio("caos against /bin/true", ratio, "<= 1.5", ratio <= 1.5);
    return 0;
}
