// engine-sim: the engine stand-in as a program. Creates the engine's four
// objects under the game name (and, with --cpx, a CPX server beside them),
// prints "ready" on stdout once they exist, serves requests until SIGTERM,
// SIGINT or "zvsim quit", then removes the objects.
#include "enginesim/cpx_server.h"
#include "enginesim/engine.h"
#include "enginesim/server.h"
#include "platform/command_line.h"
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
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// What the command line asks for; the rest of the program reads only this.
struct Arguments
{
    std::string game = enginesim::kDefaultGameName;
    std::string scenario, logPath;
    long long capacity = static_cast<long long>(zv::block::kStandInCapacity);
    bool capacityGiven = false, fixedClock = false, noLog = false;
    long long holdAtStart = -1;
    long long commandBudget = -1;
    // Faults given here replace the scenario's.
    enginesim::Faults faults;
    bool faultsGiven = false;
    bool cpx = false;
    zv::cpx::Endpoint cpxEndpoint;
};

// What follows an option: nothing, a word, a whole number of 0 or more, or
// (for --cpx) an endpoint that may be left out.
enum class Takes
{
    Nothing,
    Text,
    Number,
    Endpoint
};

// An option's value, read as the option takes it.
struct Given
{
    const char* text = nullptr;
    long long number = 0;
    zv::cpx::Endpoint endpoint;
};

struct Option
{
    const char* name;
    Takes takes;
    void (*apply)(Arguments&, const Given&);
};

// The options as --help lists them, each with what it sets.
const Option kOptions[] = {
    {"game", Takes::Text, [](auto& a, auto& g) { a.game = g.text; }},
    {"scenario", Takes::Text, [](auto& a, auto& g) { a.scenario = g.text; }},
    {"capacity", Takes::Number,
     [](auto& a, auto& g) { a.capacity = g.number, a.capacityGiven = true; }},
    {"log", Takes::Text, [](auto& a, auto& g) { a.logPath = g.text; }},
    {"no-log", Takes::Nothing, [](auto& a, auto&) { a.noLog = true; }},
    {"fixed-clock", Takes::Nothing, [](auto& a, auto&) { a.fixedClock = true; }},
    {"command-budget", Takes::Number, [](auto& a, auto& g) { a.commandBudget = g.number; }},
    {"reply-delay", Takes::Number,
     [](auto& a, auto& g)
     { a.faults.replyDelayMs = static_cast<int>(g.number), a.faultsGiven = true; }},
    {"hold-mutex", Takes::Number, [](auto& a, auto& g) { a.holdAtStart = g.number; }},
    {"wrong-magic", Takes::Nothing,
     [](auto& a, auto&) { a.faults.wrongMagic = a.faultsGiven = true; }},
    {"claim-capacity", Takes::Number,
     [](auto& a, auto& g)
     { a.faults.claimedCapacity = static_cast<std::uint32_t>(g.number), a.faultsGiven = true; }},
    {"no-nul", Takes::Nothing,
     [](auto& a, auto&) { a.faults.replyWithoutNul = a.faultsGiven = true; }},
    {"exit-while-waiting", Takes::Nothing,
     [](auto& a, auto&) { a.faults.exitWhileWaiting = a.faultsGiven = true; }},
    {"cpx", Takes::Endpoint, [](auto& a, auto& g) { a.cpx = true, a.cpxEndpoint = g.endpoint; }},
    {"cpx-close-after-header", Takes::Nothing,
     [](auto& a, auto&) { a.faults.cpxCloseAfterHeader = a.faultsGiven = true; }},
    {"cpx-close-halfway", Takes::Nothing,
     [](auto& a, auto&) { a.faults.cpxCloseHalfway = a.faultsGiven = true; }},
    {"cpx-never-answer", Takes::Nothing,
     [](auto& a, auto&) { a.faults.cpxNeverAnswer = a.faultsGiven = true; }},
    {"cpx-claim-length", Takes::Number,
     [](auto& a, auto& g)
     { a.faults.cpxClaimedLength = static_cast<std::uint32_t>(g.number), a.faultsGiven = true; }},
};
constexpr int kOptionCount = static_cast<int>(std::size(kOptions));
constexpr int kHelp = zv::kFirstLongOption + kOptionCount;

bool Number(const char* text, long long& out)
{
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return *text && !*end && out >= 0;
}

int BadUsage(const std::string& what)
{
    std::cerr << "engine-sim: " << what << "\n" << kUsage;
    return 2;
}

// Reads the command line into args: -1 when the program is to go on,
// otherwise the status to end with (the options shown, or bad usage said).
int ReadCommandLine(int argc, char** argv, Arguments& args)
{
    std::vector<option> table;
    for (int i = 0; i < kOptionCount; ++i)
    {
        const Takes takes = kOptions[i].takes;
        table.push_back({kOptions[i].name,
                         takes == Takes::Nothing    ? no_argument
                         : takes == Takes::Endpoint ? optional_argument
                                                    : required_argument,
                         nullptr, zv::kFirstLongOption + i});
    }
    table.push_back({"help", no_argument, nullptr, kHelp});
    table.push_back({nullptr, 0, nullptr, 0});

    opterr = 0;
    // "+": the stand-in takes no operands, so the first word that is no option
    // is an unknown one, wherever it stands.
    for (int c; (c = getopt_long(argc, argv, "+:h", table.data(), nullptr)) != -1;)
    {
        if (c == 'h' || c == kHelp)
        {
            std::cout << kUsage;
            return 0;
        }
        const int index = (c == ':' ? optopt : c) - zv::kFirstLongOption;
        const Option* found =
            c != '?' && index >= 0 && index < kOptionCount ? &kOptions[index] : nullptr;
        // A value given to an option that takes none: glibc's getopt_long says
        // '?', MinGW-w64's ':' (for --help too). Either way the word is not one of ours.
        if (!found || (c == ':' && found->takes == Takes::Nothing))
            return BadUsage("unknown option " + zv::RefusedOption(argv));
        const Option& o = *found;
        const std::string name = std::string("--") + o.name;
        Given given;
        given.text = optarg;
        // The endpoint may also be the next word; a following option is not one.
        if (o.takes == Takes::Endpoint && !given.text && optind < argc &&
            std::strncmp(argv[optind], "--", 2) != 0)
            given.text = argv[optind++];
        if (c == ':')
            return BadUsage(name + (o.takes == Takes::Number ? " needs a number of 0 or more"
                                                             : " needs a value"));
        if (o.takes == Takes::Number && !Number(given.text, given.number))
            return BadUsage(name + " needs a number of 0 or more");
        if (o.takes == Takes::Endpoint && given.text &&
            !zv::cpx::ParseEndpoint(given.text, given.endpoint, true))
            return BadUsage(name + " takes PORT or HOST:PORT, not " + given.text);
        o.apply(args, given);
    }
    if (optind < argc)
        return BadUsage(std::string("unknown option ") + argv[optind]);
    return -1;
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
    Arguments args;
    if (const int status = ReadCommandLine(argc, argv, args); status >= 0)
        return status;

    std::ofstream logFile;
    if (!args.logPath.empty() && !args.noLog)
    {
        logFile.open(args.logPath, std::ios::app | std::ios::binary);
        if (!logFile)
        {
            std::cerr << "engine-sim: cannot open log file " << args.logPath << "\n";
            return 2;
        }
    }
    std::ostream& log = args.logPath.empty() ? std::cerr : logFile;
    std::mutex logMutex;
    auto logLine = [&](const std::string& text)
    {
        if (args.noLog)
            return;
        std::lock_guard<std::mutex> lock(logMutex);
        log << Stamp() << text << std::flush;
    };

    enginesim::Engine engine;
    // A clock that never moves on its own, in place before the scenario loads:
    // stopping the running one afterwards would keep whatever ticks passed while
    // the scenario was read, and a busy machine would see ages one tick older.
    if (args.fixedClock)
        engine.WithWorld([](enginesim::World& w)
                         { w.UseTimeSource(std::make_shared<enginesim::SteppedClock>()); });
    if (!args.scenario.empty())
    {
        std::string error;
        if (!engine.LoadScenarioFile(args.scenario, error))
        {
            std::cerr << "engine-sim: scenario " << args.scenario << ": " << error << "\n";
            return 2;
        }
    }
    enginesim::ScenarioSettings settings = engine.LastSettings();
    // The command line wins over the scenario.
    if (!args.capacityGiven && settings.capacity)
        args.capacity = settings.capacity;
    if (!args.faultsGiven && settings.hasFaults)
        args.faults = settings.faults;
    if (args.holdAtStart < 0)
        args.holdAtStart = settings.holdMutexAtStartMs;
    if (args.fixedClock)
        engine.WithWorld([](enginesim::World& w) { w.SetClockRunning(false); });
    if (args.commandBudget >= 0)
        engine.WithWorld([&](enginesim::World& w)
                         { w.SetCommandBudget(static_cast<std::uint64_t>(args.commandBudget)); });
    if (args.capacity < 16 || args.capacity > 0x7FFFFFFF)
    {
        std::cerr << "engine-sim: capacity must be 16 to 2147483647 bytes\n";
        return 2;
    }

    enginesim::Server server(args.game, static_cast<std::uint32_t>(args.capacity), args.faults);
    if (!server.Open())
    {
        if (server.NameTaken())
            std::cerr << "engine-sim: another engine is already running as \"" << args.game
                      << "\" (its shared objects exist); stop it first, or use --game with another "
                         "name\n";
        else
            std::cerr << "engine-sim: cannot create the shared objects of \"" << args.game
                      << "\"\n";
        return 1;
    }
    engine.AttachServer(&server);
    // A line per exchange, written before the reply is signalled: whoever has
    // the reply finds it in the log.
    if (!args.noLog)
        server.onExchange = [&](const enginesim::Request& rq, const enginesim::Reply& rp)
        { logLine(enginesim::FormatExchange(rq, rp)); };

    engine.SetQuitHandler([] { g_stop = true; });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::string world = engine.WithWorld([](enginesim::World& w) { return w.Name(); });
    logLine("engine-sim serving \"" + args.game + "\", data area " + std::to_string(args.capacity) +
            " bytes, world \"" + enginesim::EscapeForLog(world) + "\"\n");
    // "ready" comes only once the mutex is held, so a client that follows finds it taken.
    if (args.holdAtStart > 0 && !server.HoldMutexFor(static_cast<int>(args.holdAtStart)))
    {
        std::cerr << "engine-sim: could not take the engine's mutex\n";
        return 1;
    }
    server.Start(engine.AsHandler());

    enginesim::CpxServer cpxServer(server);
    if (args.cpx)
    {
        std::string why;
        if (!cpxServer.Listen(args.cpxEndpoint, &why))
        {
            std::cerr << "engine-sim: cannot serve CPX on "
                      << zv::cpx::FormatEndpoint(args.cpxEndpoint) << ": " << why << "\n";
            return 1;
        }
        args.cpxEndpoint.port = cpxServer.port();
        cpxServer.onRefusal = [&](const std::string& what)
        { logLine("CPX refused: \"" + enginesim::EscapeForLog(what) + "\"\n"); };
        cpxServer.Start();
        logLine("engine-sim serving CPX on " + zv::cpx::FormatEndpoint(args.cpxEndpoint) + "\n");
        std::cout << "cpx " << zv::cpx::FormatEndpoint(args.cpxEndpoint) << "\n";
    }
    std::cout << "ready" << std::endl;

    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // A text running without a command budget would keep the serve thread forever.
    engine.Abort();
    // The engine first: it cuts a held reply short, also one a CPX peer waits for.
    server.Stop();
    cpxServer.Stop();
    server.Close();
    engine.AttachServer(nullptr);
    logLine("engine-sim stopped\n");
    return 0;
}
