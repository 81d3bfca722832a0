// engine-sim: the engine stand-in as a program. Creates the engine's four
// objects under the game name (and, with --cpx, a CPX server beside them),
// prints "ready" on stdout once they exist, serves requests until SIGTERM,
// SIGINT or "zvsim quit", then removes the objects.
#include "enginesim/cpx_server.h"
#include "enginesim/engine.h"
#include "enginesim/server.h"
#include "platform/shared_block.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{

std::atomic<bool> g_stop{false};

extern "C" void OnSignal(int)
{
    g_stop = true;
}

const char kUsage[] =
    "usage: engine-sim [options]\n"
    "  --game NAME            game name, prefix of the shared objects (default \"Docking "
    "Station\")\n"
    "  --scenario FILE        JSON scenario for the starting world (default: the start-up world)\n"
    "  --capacity N           size of the data area in bytes (default 1048576)\n"
    "  --log FILE             append the log to FILE (default: stderr)\n"
    "  --no-log               keep no log (to measure the engine link without it)\n"
    "  --fixed-clock          world time advances only by \"zvsim tick\"\n"
    "  --command-budget N     commands one request may run (default 20000000; 0: no limit, as the "
    "game)\n"
    "  --reply-delay MS       wait MS before every reply\n"
    "  --hold-mutex MS        hold the engine's mutex for MS right after start\n"
    "  --wrong-magic          the block's magic is not the engine's (its last byte differs)\n"
    "  --claim-capacity N     the header claims a data area of N bytes instead of the real size\n"
    "  --no-nul               replies fill the data area without a NUL\n"
    "  --exit-while-waiting   end the process (exit code 3) when a request arrives, unanswered\n"
    "  --cpx [[HOST:]PORT]    also serve CPX on HOST:PORT (default 127.0.0.1:19960; port 0: any "
    "free port); prints \"cpx HOST:PORT\" before \"ready\"\n"
    "  --cpx-close-after-header   CPX: close the connection once the first header is out\n"
    "  --cpx-close-halfway        CPX: close it half-way through the reply\n"
    "  --cpx-never-answer         CPX: take connections and never send anything\n"
    "  --cpx-claim-length N       CPX: reply headers claim N data bytes\n";

bool Number(const char* text, long long& out)
{
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return *text && !*end && out >= 0;
}

std::string Stamp()
{
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d ", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return buf;
}

} // namespace

int main(int argc, char** argv)
{
    std::string game = enginesim::kDefaultGameName;
    std::string scenario, logPath;
    long long capacity = static_cast<long long>(zv::block::kStandInCapacity);
    bool capacityGiven = false, fixedClock = false, noLog = false;
    long long holdAtStart = -1;
    long long commandBudget = -1;
    enginesim::Faults faults;
    bool faultsGiven = false;
    bool cpx = false;
    zv::cpx::Endpoint cpxEndpoint;

    for (int k = 1; k < argc; ++k)
    {
        std::string a = argv[k];
        auto value = [&](long long& out)
        {
            if (k + 1 >= argc || !Number(argv[k + 1], out))
            {
                std::cerr << "engine-sim: " << a << " needs a number of 0 or more\n" << kUsage;
                std::exit(2);
            }
            ++k;
        };
        auto text = [&](std::string& out)
        {
            if (k + 1 >= argc)
            {
                std::cerr << "engine-sim: " << a << " needs a value\n" << kUsage;
                std::exit(2);
            }
            out = argv[++k];
        };
        long long n = 0;
        if (a == "--game")
            text(game);
        else if (a == "--scenario")
            text(scenario);
        else if (a == "--log")
            text(logPath);
        else if (a == "--no-log")
            noLog = true;
        else if (a == "--capacity")
            value(capacity), capacityGiven = true;
        else if (a == "--fixed-clock")
            fixedClock = true;
        else if (a == "--command-budget")
            value(commandBudget);
        else if (a == "--reply-delay")
            value(n), faults.replyDelayMs = static_cast<int>(n), faultsGiven = true;
        else if (a == "--hold-mutex")
            value(holdAtStart);
        else if (a == "--wrong-magic")
            faults.wrongMagic = faultsGiven = true;
        else if (a == "--claim-capacity")
            value(n), faults.claimedCapacity = static_cast<std::uint32_t>(n), faultsGiven = true;
        else if (a == "--no-nul")
            faults.replyWithoutNul = faultsGiven = true;
        else if (a == "--exit-while-waiting")
            faults.exitWhileWaiting = faultsGiven = true;
        else if (a == "--cpx")
        {
            cpx = true;
            // The endpoint is optional: a following option is not one.
            if (k + 1 < argc && std::strncmp(argv[k + 1], "--", 2) != 0)
            {
                if (!zv::cpx::ParseEndpoint(argv[k + 1], cpxEndpoint, true))
                {
                    std::cerr << "engine-sim: --cpx takes PORT or HOST:PORT, not " << argv[k + 1]
                              << "\n"
                              << kUsage;
                    return 2;
                }
                ++k;
            }
        }
        else if (a == "--cpx-close-after-header")
            faults.cpxCloseAfterHeader = faultsGiven = true;
        else if (a == "--cpx-close-halfway")
            faults.cpxCloseHalfway = faultsGiven = true;
        else if (a == "--cpx-never-answer")
            faults.cpxNeverAnswer = faultsGiven = true;
        else if (a == "--cpx-claim-length")
            value(n), faults.cpxClaimedLength = static_cast<std::uint32_t>(n), faultsGiven = true;
        else if (a == "--help" || a == "-h")
        {
            std::cout << kUsage;
            return 0;
        }
        else
        {
            std::cerr << "engine-sim: unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }

    std::ofstream logFile;
    if (!logPath.empty() && !noLog)
    {
        logFile.open(logPath, std::ios::app | std::ios::binary);
        if (!logFile)
        {
            std::cerr << "engine-sim: cannot open log file " << logPath << "\n";
            return 2;
        }
    }
    std::ostream& log = logPath.empty() ? std::cerr : logFile;
    std::mutex logMutex;
    auto logLine = [&](const std::string& text)
    {
        if (noLog)
            return;
        std::lock_guard<std::mutex> lock(logMutex);
        log << Stamp() << text << std::flush;
    };

    enginesim::Engine engine;
    // A clock that never moves on its own, in place before the scenario loads:
    // stopping the running one afterwards would keep whatever ticks passed while
    // the scenario was read, and a busy machine would see ages one tick older.
    if (fixedClock)
        engine.WithWorld([](enginesim::World& w)
                         { w.UseTimeSource(std::make_shared<enginesim::SteppedClock>()); });
    if (!scenario.empty())
    {
        std::string error;
        if (!engine.LoadScenarioFile(scenario, error))
        {
            std::cerr << "engine-sim: scenario " << scenario << ": " << error << "\n";
            return 2;
        }
    }
    enginesim::ScenarioSettings settings = engine.LastSettings();
    // The command line wins over the scenario.
    if (!capacityGiven && settings.capacity)
        capacity = settings.capacity;
    if (!faultsGiven && settings.hasFaults)
        faults = settings.faults;
    if (holdAtStart < 0)
        holdAtStart = settings.holdMutexAtStartMs;
    if (fixedClock)
        engine.WithWorld([](enginesim::World& w) { w.SetClockRunning(false); });
    if (commandBudget >= 0)
        engine.WithWorld([&](enginesim::World& w)
                         { w.SetCommandBudget(static_cast<std::uint64_t>(commandBudget)); });
    if (capacity < 16 || capacity > 0x7FFFFFFF)
    {
        std::cerr << "engine-sim: capacity must be 16 to 2147483647 bytes\n";
        return 2;
    }

    enginesim::Server server(game, static_cast<std::uint32_t>(capacity), faults);
    if (!server.Open())
    {
        if (server.NameTaken())
            std::cerr << "engine-sim: another engine is already running as \"" << game
                      << "\" (its shared objects exist); stop it first, or use --game with another "
                         "name\n";
        else
            std::cerr << "engine-sim: cannot create the shared objects of \"" << game << "\"\n";
        return 1;
    }
    engine.AttachServer(&server);
    // A line per exchange, written before the reply is signalled: whoever has
    // the reply finds it in the log.
    if (!noLog)
        server.onExchange = [&](const enginesim::Request& rq, const enginesim::Reply& rp)
        { logLine(enginesim::FormatExchange(rq, rp)); };

    engine.SetQuitHandler([] { g_stop = true; });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::string world = engine.WithWorld([](enginesim::World& w) { return w.Name(); });
    logLine("engine-sim serving \"" + game + "\", data area " + std::to_string(capacity) +
            " bytes, world \"" + enginesim::EscapeForLog(world) + "\"\n");
    // "ready" comes only once the mutex is held, so a client that follows finds it taken.
    if (holdAtStart > 0 && !server.HoldMutexFor(static_cast<int>(holdAtStart)))
    {
        std::cerr << "engine-sim: could not take the engine's mutex\n";
        return 1;
    }
    server.Start(engine.AsHandler());

    enginesim::CpxServer cpxServer(server);
    if (cpx)
    {
        std::string why;
        if (!cpxServer.Listen(cpxEndpoint, &why))
        {
            std::cerr << "engine-sim: cannot serve CPX on " << zv::cpx::FormatEndpoint(cpxEndpoint)
                      << ": " << why << "\n";
            return 1;
        }
        cpxEndpoint.port = cpxServer.port();
        cpxServer.onRefusal = [&](const std::string& what)
        { logLine("CPX refused: \"" + enginesim::EscapeForLog(what) + "\"\n"); };
        cpxServer.Start();
        logLine("engine-sim serving CPX on " + zv::cpx::FormatEndpoint(cpxEndpoint) + "\n");
        std::cout << "cpx " << zv::cpx::FormatEndpoint(cpxEndpoint) << "\n";
    }
    std::cout << "ready" << std::endl;

    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // A text running without a command budget would keep the serve thread forever.
    engine.Abort();
    cpxServer.Stop();
    server.Close();
    engine.AttachServer(nullptr);
    logLine("engine-sim stopped\n");
    return 0;
}
