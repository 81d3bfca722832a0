// The stand-in's transport: each fault switch (command-line option, scenario
// entry, "zvsim fault") takes effect, the mutex holder, the log, the engine-sim
// program as a child. How a client reacts to these faults is the connection's
// own test (tests/game); here the block and the objects are looked at directly.
#include "enginesim_support.h"

#include "enginesim/server.h"
#include "game/caos_connection.h"
#include "platform/engine_ipc.h"
#include "platform/little_endian.h"
#include "platform/shared_block.h"
#include "platform/text_bytes.h"
#include "support/child_process.h"
#include "support/environment.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include <wx/arrstr.h>

using enginesim::Engine;
using enginesim::Server;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace
{

// Object names of their own for every test: ctest runs them side by side.
std::string UniqueGame()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("ES ") + info->test_suite_name() + " " + info->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

// The stand-in's four objects as any program sees them, without a client's
// judgement: what the block holds, whether the mutex is taken, and what one
// exchange does.
class StandInObjects
{
  public:
    struct Exchange
    {
        bool answered = false;    // the result event fired
        bool engineEnded = false; // the engine's process ended instead
        bool error = false;       // the error flag of the header
        std::string area;         // the whole data area afterwards
        std::string reply;        // the area up to its first NUL
        Clock::duration took{};
    };

    explicit StandInObjects(const std::string& game) : StandInObjects(zv::block::NamesFor(game)) {}
    explicit StandInObjects(const zv::block::ObjectNames& names)
        : m_mutex(zv::ipc::OpenNamedMutex(names.mutex)),
          m_request(zv::ipc::OpenNamedEvent(names.request)),
          m_result(zv::ipc::OpenNamedEvent(names.result)),
          m_mapping(zv::ipc::OpenNamedMapping(names.mapping))
    {
        if (m_mutex && m_request && m_result && m_mapping)
            m_view = zv::ipc::MapView(m_mapping.get(), &m_viewSize);
    }

    bool IsOpen() const { return m_view != nullptr; }
    std::uint32_t Field(std::size_t offset) const { return zv::ReadLE32(m_view.get() + offset); }
    bool HasMagic() const { return zv::block::HasMagic(m_view.get()); }
    std::size_t AreaSize() const { return m_viewSize - zv::block::kHeaderSize; }

    // True when the mutex stays taken by someone else for waitMs.
    bool MutexBusy(unsigned waitMs = 0)
    {
        const zv::ipc::MutexWait w = zv::ipc::WaitMutex(m_mutex.get(), waitMs);
        if (w == zv::ipc::MutexWait::Acquired || w == zv::ipc::MutexWait::Abandoned)
            zv::ipc::ReleaseMutex(m_mutex.get());
        return w == zv::ipc::MutexWait::TimedOut;
    }

    // One request in the command form, the way the engine's protocol has it.
    Exchange Send(const std::string& text) { return SendBytes(zv::block::RequestBytes(text)); }

    // These bytes in the data area and their count in the length field.
    Exchange SendBytes(const std::string& bytes)
    {
        Exchange x;
        // The wait only guards a broken test: nothing else holds the mutex here.
        if (zv::ipc::WaitMutex(m_mutex.get(), 10000) != zv::ipc::MutexWait::Acquired)
        {
            ADD_FAILURE() << "the stand-in's mutex stayed taken";
            return x;
        }
        EXPECT_LE(bytes.size(), AreaSize());
        std::memcpy(m_view.get() + zv::block::kHeaderSize, bytes.data(),
                    std::min(bytes.size(), AreaSize()));
        zv::WriteLE32(m_view.get() + zv::block::kLengthOffset,
                      static_cast<std::uint32_t>(bytes.size()));
        zv::ipc::ResetEvent(m_result.get());
        const Clock::time_point start = Clock::now();
        zv::ipc::SetEvent(m_request.get());
        zv::ipc::ObjectPtr process = zv::ipc::OpenProcess(Field(zv::block::kPidOffset));
        const zv::ipc::ReplyWait w = zv::ipc::WaitEventOrProcessEnd(m_result.get(), process.get());
        x.took = Clock::now() - start;
        x.answered = w == zv::ipc::ReplyWait::Signalled;
        x.engineEnded = w == zv::ipc::ReplyWait::ProcessEnded;
        if (x.answered)
        {
            x.area.assign(reinterpret_cast<const char*>(m_view.get() + zv::block::kHeaderSize),
                          AreaSize());
            x.reply = x.area.substr(0, x.area.find('\0'));
            x.error = Field(zv::block::kResultOffset) != 0;
        }
        zv::ipc::ReleaseMutex(m_mutex.get());
        return x;
    }

  private:
    zv::ipc::ObjectPtr m_mutex, m_request, m_result, m_mapping;
    zv::ipc::ViewPtr m_view;
    std::size_t m_viewSize = 0;
};

// An engine that died leaves its objects behind, as a crashed engine does;
// creating them afresh and closing them removes them.
// On Windows the system removes them with their last handle.
void RemoveLeftovers()
{
#ifdef _WIN32
    return;
#endif
    Server cleaner(UniqueGame(), 64);
    EXPECT_TRUE(cleaner.Open());
    cleaner.Close();
}

// The engine-sim program as a child process, started up to its "ready" line,
// logging into a folder of its own.
class Child
{
  public:
    // Asked to stop rather than killed, so it removes its objects itself.
    ~Child()
    {
        if (m_process.Running())
        {
            m_process.Terminate();
            m_process.WaitFor(30000);
        }
    }

    bool Start(const std::vector<std::string>& args)
    {
        zvtest::ChildOptions options;
        options.args = {ENGINE_SIM_PATH, "--game", UniqueGame(), "--log", LogPath()};
        options.args.insert(options.args.end(), args.begin(), args.end());
        return m_process.Start(options) && m_process.WaitForLine("ready");
    }
    // The exit status once the child has ended; -1 if it did not end within the guard time.
    int WaitExit() { return m_process.WaitFor(30000); }
    void Terminate() { m_process.Terminate(); }
    std::string Errors() const { return m_process.Errors(); }
    std::string LogPath() const { return (m_dir.path() / "engine.log").string(); }
    std::string Log() const { return zvtest::TempDir::Read(LogPath()); }

  private:
    zvtest::TempDir m_dir; // outlives the process, which holds its log open
    zvtest::ChildProcess m_process;
};

// An in-process stand-in: the engine behind a served block.
class InProcess : public ::testing::Test
{
  protected:
    void Serve(std::uint32_t capacity = 65536)
    {
        m_server = std::make_unique<Server>(UniqueGame(), capacity);
        ASSERT_TRUE(m_server->Open());
        m_engine.AttachServer(m_server.get());
        m_server->Start(m_engine.AsHandler());
        m_objects = std::make_unique<StandInObjects>(UniqueGame());
        ASSERT_TRUE(m_objects->IsOpen());
    }
    void TearDown() override
    {
        m_objects.reset();
        if (m_server)
            m_server->Close();
        m_engine.AttachServer(nullptr);
    }

    Engine m_engine;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<StandInObjects> m_objects;
};

// --- the fault switches ------------------------------------------------------

enum class Fault
{
    Delay,
    Hold,
    Magic,
    ClaimedCapacity,
    Capacity,
    NoNul,
    Exit
};

struct Switch
{
    const char* name;
    Fault fault;
    std::vector<std::string> option; // on the command line
    const char* scenario;            // the scenario's "transport" entries
    const char* control;             // the "zvsim fault" form; null when there is none
};

void PrintTo(const Switch& s, std::ostream* os)
{
    *os << s.name;
}

constexpr int kDelayMs = 300;
constexpr std::uint32_t kClaimed = 5000;
constexpr std::uint32_t kCapacity = 4096;

const std::vector<Switch> kSwitches = {
    {"reply_delay",
     Fault::Delay,
     {"--reply-delay", "300"},
     R"("replyDelayMs": 300)",
     "zvsim fault \"delay\" 300"},
    {"hold_mutex",
     Fault::Hold,
     {"--hold-mutex", "600000"},
     R"("holdMutexAtStartMs": 600000)",
     "zvsim fault \"hold\" 600000"},
    {"wrong_magic",
     Fault::Magic,
     {"--wrong-magic"},
     R"("wrongMagic": true)",
     "zvsim fault \"magic\" 1"},
    {"claimed_capacity",
     Fault::ClaimedCapacity,
     {"--claim-capacity", "5000"},
     R"("claimedCapacity": 5000)",
     "zvsim fault \"capacity\" 5000"},
    {"capacity", Fault::Capacity, {"--capacity", "4096"}, R"("capacity": 4096)", nullptr},
    {"reply_without_nul",
     Fault::NoNul,
     {"--no-nul"},
     R"("replyWithoutNul": true)",
     "zvsim fault \"nonul\" 1"},
    {"exit_while_waiting",
     Fault::Exit,
     {"--exit-while-waiting"},
     R"("exitWhileWaiting": true)",
     "zvsim fault \"exit\" 1"},
};

// Looks at the objects for the fault's effect. child: the stand-in's process, if it is one.
void ExpectInEffect(Fault fault, StandInObjects& objects, Child* child)
{
    switch (fault)
    {
    case Fault::Delay:
    {
        StandInObjects::Exchange x = objects.Send("outv 1");
        EXPECT_EQ(x.reply, "1");
        EXPECT_GE(x.took, std::chrono::milliseconds(kDelayMs));
        return;
    }
    case Fault::Hold:
        // Held past the whole time a client waits for it.
        EXPECT_TRUE(objects.MutexBusy(500));
        return;
    case Fault::Magic:
        EXPECT_FALSE(objects.HasMagic());
        return;
    case Fault::ClaimedCapacity:
        EXPECT_EQ(objects.Field(zv::block::kCapacityOffset), kClaimed);
        EXPECT_NE(objects.AreaSize(), kClaimed);
        return;
    case Fault::Capacity:
        EXPECT_EQ(objects.Field(zv::block::kCapacityOffset), kCapacity);
        EXPECT_GE(objects.AreaSize(), kCapacity);
        return;
    case Fault::NoNul:
    {
        StandInObjects::Exchange x = objects.Send("outv 12");
        ASSERT_TRUE(x.answered);
        // The area as announced: a Windows view runs on to the end of its page.
        const std::string area = x.area.substr(0, objects.Field(zv::block::kCapacityOffset));
        EXPECT_EQ(area.find('\0'), std::string::npos);
        EXPECT_EQ(x.area.substr(0, 4), "1212");
        return;
    }
    case Fault::Exit:
    {
        StandInObjects::Exchange x = objects.Send("outv 1");
        EXPECT_FALSE(x.answered);
        EXPECT_TRUE(x.engineEnded);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->WaitExit(), 3);
        RemoveLeftovers();
        return;
    }
    }
}

class StartSwitch : public ::testing::TestWithParam<Switch>
{
};

TEST_P(StartSwitch, CommandLineOption)
{
    Child child;
    ASSERT_TRUE(child.Start(GetParam().option)) << child.Errors();
    StandInObjects objects(UniqueGame());
    ASSERT_TRUE(objects.IsOpen());
    ExpectInEffect(GetParam().fault, objects, &child);
}

TEST_P(StartSwitch, ScenarioEntry)
{
    zvtest::TempDir dir;
    const auto scenario =
        dir.Write("world.json", std::string(R"({"transport": {)") + GetParam().scenario + "}}");
    Child child;
    ASSERT_TRUE(child.Start({"--scenario", scenario.string()})) << child.Errors();
    StandInObjects objects(UniqueGame());
    ASSERT_TRUE(objects.IsOpen());
    ExpectInEffect(GetParam().fault, objects, &child);
}

INSTANTIATE_TEST_SUITE_P(Switches, StartSwitch, ::testing::ValuesIn(kSwitches), estest::ByName());

std::vector<Switch> ControlSwitches()
{
    std::vector<Switch> in;
    for (const Switch& s : kSwitches)
        if (s.control && s.fault != Fault::Exit) // an exit would end the test's own process
            in.push_back(s);
    return in;
}

class ControlSwitch : public InProcess, public ::testing::WithParamInterface<Switch>
{
};

TEST_P(ControlSwitch, TakesEffectAfterItsReply)
{
    Serve();
    StandInObjects::Exchange x = m_objects->Send(std::string(GetParam().control) + " outv 7");
    EXPECT_TRUE(x.answered);
    EXPECT_EQ(x.reply.substr(0, 1), "7");
    // The holder takes the mutex once this client has let go of it.
    if (GetParam().fault == Fault::Hold)
    {
        ASSERT_TRUE(m_server->WaitMutexHeld(10000));
    }
    ExpectInEffect(GetParam().fault, *m_objects, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Switches, ControlSwitch, ::testing::ValuesIn(ControlSwitches()),
                         estest::ByName());

TEST(ControlSwitches, ExitOnCommandEndsTheProcessAtTheNextRequest)
{
    Child child;
    ASSERT_TRUE(child.Start({}));
    StandInObjects objects(UniqueGame());
    ASSERT_TRUE(objects.IsOpen());
    EXPECT_TRUE(objects.Send("zvsim fault \"exit\" 1").answered);
    ExpectInEffect(Fault::Exit, objects, &child);
}

TEST_F(InProcess, UnknownFaultAndSecondHoldAreErrorReplies)
{
    Serve();
    StandInObjects::Exchange x = m_objects->Send("zvsim fault \"bogus\" 1");
    EXPECT_TRUE(x.error);
    EXPECT_EQ(x.reply.rfind("unknown fault \"bogus\"", 0), 0u) << x.reply;
    // The first hold waits for this client's mutex, so the second finds it under way.
    x = m_objects->Send("zvsim fault \"hold\" 600000 zvsim fault \"hold\" 10");
    EXPECT_TRUE(x.error);
    EXPECT_EQ(x.reply.rfind("the mutex is already being held", 0), 0u) << x.reply;
    EXPECT_TRUE(m_server->WaitMutexHeld(10000));
}

// --- the mutex holder ----------------------------------------------------------

TEST(HeldMutex, HeldWhenHoldMutexForReturnsAndForAtLeastTheTimeAsked)
{
    Server server(UniqueGame(), 64);
    ASSERT_TRUE(server.Open());
    StandInObjects objects(UniqueGame());
    const Clock::time_point before = Clock::now();
    ASSERT_TRUE(server.HoldMutexFor(600));
    EXPECT_TRUE(objects.MutexBusy());
    // Given back afterwards; the wait only guards a broken holder.
    EXPECT_FALSE(objects.MutexBusy(10000));
    EXPECT_GE(Clock::now() - before, 600ms);
}

TEST(HeldMutex, HoldSoonWaitsForTheClientToLetGo)
{
    Server server(UniqueGame(), 64);
    ASSERT_TRUE(server.Open());
    zv::ipc::ObjectPtr mutex = zv::ipc::OpenNamedMutex(zv::block::NamesFor(UniqueGame()).mutex);
    ASSERT_EQ(zv::ipc::WaitMutex(mutex.get(), 0), zv::ipc::MutexWait::Acquired);
    ASSERT_TRUE(server.HoldMutexSoon(600000));
    EXPECT_FALSE(server.WaitMutexHeld(0)) << "the client still has it";
    EXPECT_FALSE(server.HoldMutexSoon(10)) << "one hold at a time";
    zv::ipc::ReleaseMutex(mutex.get());
    EXPECT_TRUE(server.WaitMutexHeld(10000));
    StandInObjects objects(UniqueGame());
    EXPECT_TRUE(objects.MutexBusy());
    // Closing ends a long hold early.
    server.Close();
}

// --- what the stand-in writes into the block ---------------------------------------

TEST_F(InProcess, ErrorFlagAndMultiLineErrorText)
{
    Serve();
    StandInObjects::Exchange x = m_objects->Send("outv 1 frob");
    EXPECT_TRUE(x.error);
    EXPECT_EQ(x.reply, "Unknown command \"frob\" at word 3\noutv 1 {@}frob");
    // The flag is cleared again by the next ordinary reply.
    x = m_objects->Send("outs gnam");
    EXPECT_FALSE(x.error);
    EXPECT_EQ(x.reply, UniqueGame());
}

TEST_F(InProcess, ReplyLongerThanTheAreaIsCutAndStillEndsInANul)
{
    Serve(32);
    StandInObjects::Exchange x = m_objects->Send("reps 40 outs \"y\" repe");
    ASSERT_TRUE(x.answered);
    EXPECT_EQ(x.reply, std::string(31, 'y'));
    EXPECT_EQ(m_objects->Field(zv::block::kLengthOffset), 32u);
}

// The engine reads its data area as a NUL-terminated text, whatever the
// length field says beyond the NUL: a proxy that shifts a request and keeps its
// old length (the community server's "cpx-fwd:") leaves old bytes there.
TEST_F(InProcess, RequestEndsAtItsFirstNul)
{
    Serve();
    const struct
    {
        const char* name;
        std::string bytes;
        const char* reply;
    } cases[] = {
        {"old_bytes_after_the_nul", std::string("execute\noutv 7\0\noutv 7\0", 23), "7"},
        {"script_form", std::string("scrp 1 2 3 4\n outv 1\0garbage", 29), "OK"},
        {"no_nul_within_the_length", std::string("execute\noutv 8", 14), "8"},
        {"nul_at_once", std::string("\0execute\noutv 9", 16), "Not a request"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const StandInObjects::Exchange x = m_objects->SendBytes(c.bytes);
        ASSERT_TRUE(x.answered);
        EXPECT_EQ(x.reply.substr(0, std::strlen(c.reply)), c.reply);
    }
}

// A request or reply of megabytes shows its first 4 KiB and its length: three
// 1 MiB requests no longer grow the log by 25 MB.
TEST(Log, LongTextsAreCutAndTheirLengthsNoted)
{
    enginesim::Request request;
    request.length = (1u << 20) + 9;
    request.text = std::string(1u << 20, '\x01');
    enginesim::Reply reply{std::string(5000, 'r'), false};
    const std::string lines = enginesim::FormatExchange(request, reply);
    EXPECT_LT(lines.size(), 2 * (4 * enginesim::kLogTextBytes + 200));
    EXPECT_NE(lines.find("length 1048585: \"\\x01\\x01"), std::string::npos);
    EXPECT_NE(lines.find("\" (the first 4096 of 1048576 bytes)\nreply ok: \"rrr"),
              std::string::npos);
    EXPECT_NE(lines.find("\" (the first 4096 of 5000 bytes)\n"), std::string::npos);
    // Up to the bound, a text is shown whole with nothing added.
    request.text = std::string(4096, 'q');
    EXPECT_EQ(enginesim::FormatExchange(request, {}),
              "request command form, length 1048585: \"" + request.text + "\"\nreply ok: \"\"\n");
}

TEST_F(InProcess, MonikerFromTheDroneReportGoesBackAsTheSameBytes)
{
    estest::Load(m_engine, R"({"world": "Ship", "creatures": [
        {"moniker": "m\u00e9-\u20ac", "name": "\u00c6rin", "age": 10, "chemicals": {"185": 1, "215": 0.5}}]})");
    Serve();
    CaosConnection conn(UniqueGame());
    wxString report;
    ASSERT_TRUE(conn.Execute(zv::FromBytes(estest::kDroneQuery), report));
    wxArrayString fields = wxSplit(report, ';', '\0');
    ASSERT_GE(fields.size(), 5u);
    wxString moniker = fields[4];
    EXPECT_EQ(zv::ToBytes(moniker), "m\xE9-\x80");
    EXPECT_EQ(zv::ToBytes(fields[0]), "\xC6rin");
    wxString reply;
    ASSERT_TRUE(conn.Execute(zv::FromBytes(zv::caos::VirusTest(zv::ToBytes(moniker))), reply));
    EXPECT_EQ(reply, "1");
}

// --- the program ---------------------------------------------------------------

TEST(ChildProcess, CommandBudgetOption)
{
    Child child;
    ASSERT_TRUE(child.Start({"--command-budget", "50"}));
    StandInObjects objects(UniqueGame());
    StandInObjects::Exchange x = objects.Send("setv va00 0 reps 100 addv va00 1 repe");
    EXPECT_TRUE(x.error);
    EXPECT_EQ(x.reply.rfind("Stopped after 50 commands", 0), 0u) << x.reply;
}

// Without a log the program still serves, and writes nowhere: not to the log
// file it was also given, not to standard error.
TEST(ChildProcess, NoLogOptionServesAndWritesNothing)
{
    Child child;
    ASSERT_TRUE(child.Start({"--no-log"})) << child.Errors();
    StandInObjects objects(UniqueGame());
    EXPECT_EQ(objects.Send("outv 2").reply, "2");
    EXPECT_EQ(objects.Send("zvsim quit").reply, "");
    EXPECT_EQ(child.WaitExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(child.LogPath()));
    EXPECT_EQ(child.Errors(), "");
}

TEST(ChildProcess, BadUsageEndsWithStatusTwo)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string firstLine; // of standard error
    };
    for (Case c :
         {Case{{"--bogus"}, "engine-sim: unknown option --bogus"},
          {{"stray"}, "engine-sim: unknown option stray"},
          {{"--no-log=yes"}, "engine-sim: unknown option --no-log=yes"},
          {{"--help=me"}, "engine-sim: unknown option --help=me"},
          {{"--capacity"}, "engine-sim: --capacity needs a number of 0 or more"},
          {{"--reply-delay", "-5"}, "engine-sim: --reply-delay needs a number of 0 or more"},
          {{"--game"}, "engine-sim: --game needs a value"},
          // The endpoint is left out when an option follows.
          {{"--cpx", "--bogus"}, "engine-sim: unknown option --bogus"},
          {{"--capacity", "8"}, "engine-sim: capacity must be 16 to 2147483647 bytes"},
          {{"--scenario", "/nonexistent/world.json"}, "engine-sim: scenario "}})
    {
        c.args.insert(c.args.begin(), ENGINE_SIM_PATH);
        zvtest::RunResult r = zvtest::Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_EQ(r.output, "") << c.args[1];
        EXPECT_EQ(r.errors.rfind(c.firstLine, 0), 0u) << r.errors;
    }
}

TEST(ChildProcess, HelpListsTheOptions)
{
    const zvtest::RunResult r = zvtest::Run({ENGINE_SIM_PATH, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.output.rfind("usage: engine-sim [options]", 0), 0u) << r.output;
    for (const char* option : {"\n  --game NAME ", "\n  --cpx-claim-length N "})
        EXPECT_NE(r.output.find(option), std::string::npos) << r.output;
}

TEST(ChildProcess, SecondProgramUnderTheSameNameIsRefused)
{
    Child first;
    ASSERT_TRUE(first.Start({})) << first.Errors();
    zvtest::RunResult second = zvtest::Run({ENGINE_SIM_PATH, "--game", UniqueGame()});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.output, "") << "the refused engine must not say ready";
    EXPECT_NE(second.errors.find("another engine is already running as \"" + UniqueGame() + "\""),
              std::string::npos)
        << second.errors;
    // The first one still has every request.
    StandInObjects objects(UniqueGame());
    EXPECT_EQ(objects.Send("outv 2").reply, "2");
}

// How the program is asked to stop: "zvsim quit" everywhere, SIGTERM where
// there is such a thing.
enum class Stop
{
    QuitCommand,
    Sigterm
};

class StoppedChild : public ::testing::TestWithParam<Stop>
{
};

TEST_P(StoppedChild, DemoWorldServedAndLoggedThenObjectsGo)
{
#ifdef _WIN32
    if (GetParam() == Stop::Sigterm)
        GTEST_SKIP() << "Windows has no SIGTERM";
#endif
    Child child;
    ASSERT_TRUE(
        child.Start({"--scenario", DEMO_WORLD_PATH, "--fixed-clock", "--capacity", "4096"}));
    CaosConnection conn(UniqueGame());
    wxString reply;
    ASSERT_TRUE(conn.Execute("outs wnam", reply));
    EXPECT_EQ(reply, "Zorvani Demo Ship");
    ASSERT_TRUE(conn.Execute(zv::FromBytes(estest::kDroneQuery), reply));
    EXPECT_TRUE(reply.StartsWith("Idrel Vantor;144000;72000;3:4;001-zorv-")) << reply;
    EXPECT_TRUE(reply.EndsWith("Zorvani Demo Ship;3;2;")) << reply;
    ASSERT_TRUE(conn.Execute("bogus", reply));
    if (GetParam() == Stop::QuitCommand)
    {
        // The quit request itself is answered before the program goes.
        reply = "stale";
        EXPECT_TRUE(conn.Execute("zvsim quit", reply));
        EXPECT_EQ(reply, "");
    }
    conn.Disconnect();

    if (GetParam() == Stop::Sigterm)
        child.Terminate();
    EXPECT_EQ(child.WaitExit(), 0);
    EXPECT_FALSE(conn.Connect());

    const std::string text = child.Log();
    EXPECT_NE(text.find("request command form, length 18: \"outs wnam\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("reply ok: \"Zorvani Demo Ship\""), std::string::npos);
    EXPECT_NE(text.find("reply ERROR: \"Unknown command \\\"bogus\\\" at word 1\\n{@}bogus\""),
              std::string::npos);
    EXPECT_NE(text.find("engine-sim stopped"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedChild, ::testing::Values(Stop::QuitCommand, Stop::Sigterm),
                         [](const auto& info) {
                             return std::string(info.param == Stop::QuitCommand ? "quit"
                                                                                : "sigterm");
                         });

TEST(Quit, WithoutAProgramTheCommandIsAnError)
{
    Engine engine;
    enginesim::Reply r = engine.Execute(std::string("zvsim quit"));
    EXPECT_TRUE(r.error);
    bool asked = false;
    engine.SetQuitHandler([&] { asked = true; });
    r = engine.Execute(std::string("zvsim quit"));
    EXPECT_FALSE(r.error) << r.text;
    EXPECT_TRUE(asked);
}

// --- one engine per name, and the namespace ---------------------------------------

TEST_F(InProcess, SecondEngineUnderTheSameNameIsRefused)
{
    Serve();
    Server second(UniqueGame(), 4096);
    EXPECT_FALSE(second.Open());
    EXPECT_TRUE(second.NameTaken());
    EXPECT_EQ(m_objects->Send("outv 5").reply, "5");
    // Once the first is gone the name is free again.
    m_objects.reset();
    m_server->Close();
    EXPECT_TRUE(second.Open());
    EXPECT_FALSE(second.NameTaken());
}

TEST(Namespace, KeepsEnginesApart)
{
    zvtest::ScopedEnvironment ns("ZORVANI_IPC_NAMESPACE", "zvns-a-");
    Server server(UniqueGame(), 4096);
    ASSERT_TRUE(server.Open());
    {
        zvtest::ScopedEnvironment other("ZORVANI_IPC_NAMESPACE", "zvns-b-");
        EXPECT_FALSE(StandInObjects(UniqueGame()).IsOpen());
        // The same name in another namespace is free.
        Server elsewhere(UniqueGame(), 4096);
        EXPECT_TRUE(elsewhere.Open());
    }
    EXPECT_TRUE(StandInObjects(UniqueGame()).IsOpen());
}

} // namespace
