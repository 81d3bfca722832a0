// The engine link's events and its wait on the engine's process, beyond what a
// single exchange shows: a waiter that is already asleep is woken, a
// manual-reset event releases every waiter and stays set, an auto-reset event
// is taken by one waiter only, and a reply that came before the engine's end
// still counts.
#include "platform/engine_ipc.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace ipc = zv::ipc;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Only stops a hung test; nothing here waits anywhere near as long.
constexpr int kGuardMs = 30000;
// A waiter's own time-out, longer than the guard: a waiter that the set did
// not wake must fail the test, not be saved by the end of its wait.
constexpr int kWaiterMs = 2 * kGuardMs;

// The thread's state letter in /proc ('S': asleep in the kernel), or 0.
char ThreadState(pid_t tid)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    char buf[512] = {};
    if (FILE* f = std::fopen(path.c_str(), "r"))
    {
        buf[std::fread(buf, 1, sizeof buf - 1, f)] = '\0';
        std::fclose(f);
    }
    const char* close = std::strrchr(buf, ')');
    return close && close[1] == ' ' ? close[2] : 0;
}

class EventTest : public ::testing::Test
{
  protected:
    void SetUp() override { zvtest::UseOwnIpcNamespace(); }

    void TearDown() override
    {
        // A waiter that is still inside its wait is let go before the event goes.
        if (m_event)
            for (std::size_t i = 0; i < m_waiters.size(); ++i)
                ipc::SetEvent(m_event.get());
        for (std::thread& t : m_waiters)
            t.join();
    }

    ipc::Object* MakeEvent(bool manualReset)
    {
        const std::string name = std::string("events ") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_event = ipc::CreateNamedEvent(name, manualReset);
        return m_event.get();
    }

    // Starts a thread that waits on the event, and returns once it is asleep
    // in that wait.
    bool StartSleepingWaiter()
    {
        auto tid = std::make_shared<std::atomic<pid_t>>(0);
        m_waiters.emplace_back(
            [this, tid]
            {
                *tid = static_cast<pid_t>(syscall(SYS_gettid));
                const bool got = ipc::WaitEvent(m_event.get(), kWaiterMs);
                std::lock_guard<std::mutex> lock(m_lock);
                ++m_released;
                m_got += got ? 1 : 0;
                m_changed.notify_all();
            });
        const auto guard = steady_clock::now() + milliseconds(kGuardMs);
        while (*tid == 0 || ThreadState(*tid) != 'S')
        {
            if (steady_clock::now() > guard)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    // Waits until at least n waiters have returned; the number that have.
    int AwaitReleased(int n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, milliseconds(kGuardMs), [&] { return m_released >= n; });
        return m_released;
    }

    int Got()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_got;
    }

    ipc::ObjectPtr m_event;
    std::vector<std::thread> m_waiters;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_released = 0;
    int m_got = 0;
};

struct SleepersCase
{
    const char* name;
    bool manualReset;
    // Sets that it takes to release both sleepers: one for a manual-reset event,
    // one each for an auto-reset event.
    int setsForBoth;
};

void PrintTo(const SleepersCase& c, std::ostream* os)
{
    *os << c.name;
}

const SleepersCase kSleepers[] = {
    {"manual_reset", true, 1},
    {"auto_reset", false, 2},
};

class Sleepers : public EventTest, public ::testing::WithParamInterface<SleepersCase>
{
};

// Two threads asleep on the event. After each set, as many as it may release
// have returned, and the event is still set only if it is manual-reset: an
// auto-reset event's signal went to exactly one of them.
TEST_P(Sleepers, EachSetReleasesWhatItMay)
{
    const SleepersCase& c = GetParam();
    ipc::Object* event = MakeEvent(c.manualReset);
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(StartSleepingWaiter());
    ASSERT_TRUE(StartSleepingWaiter());

    const int perSet = 2 / c.setsForBoth;
    for (int set = 1; set <= c.setsForBoth; ++set)
    {
        ipc::SetEvent(event);
        ASSERT_GE(AwaitReleased(set * perSet), set * perSet) << "set " << set << " woke no one";
        EXPECT_EQ(ipc::WaitEvent(event, 0), c.manualReset) << "after set " << set;
        EXPECT_EQ(AwaitReleased(0), set * perSet) << "after set " << set;
    }
    EXPECT_EQ(Got(), 2) << "a released waiter did not see the event set";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Sleepers, ::testing::ValuesIn(kSleepers),
                         [](const auto& info) { return std::string(info.param.name); });

struct SetFirstCase
{
    const char* name;
    bool manualReset;
    bool setAfterTheFirstWait;
};

void PrintTo(const SetFirstCase& c, std::ostream* os)
{
    *os << c.name;
}

const SetFirstCase kSetFirst[] = {
    {"manual_reset_stays_set", true, true},
    {"auto_reset_is_taken", false, false},
};

class SetFirst : public EventTest, public ::testing::WithParamInterface<SetFirstCase>
{
};

// A wait on an event that is already set returns at once (the guard time-out
// would fail it otherwise); whether the event is still set afterwards depends
// on its kind, and a reset clears a manual-reset event.
TEST_P(SetFirst, WaitReturnsAndLeavesTheEventByItsKind)
{
    const SetFirstCase& c = GetParam();
    ipc::Object* event = MakeEvent(c.manualReset);
    ASSERT_NE(event, nullptr);
    ipc::SetEvent(event);
    ipc::SetEvent(event); // a second set while set is still one signal
    EXPECT_TRUE(ipc::WaitEvent(event, kGuardMs));
    EXPECT_EQ(ipc::WaitEvent(event, 0), c.setAfterTheFirstWait);
    ipc::ResetEvent(event);
    EXPECT_FALSE(ipc::WaitEvent(event, 0));
}

// A timed wait on a clear event ends unsignalled, never before its time.
TEST_P(SetFirst, ClearEventTimesOutNoSooner)
{
    ipc::Object* event = MakeEvent(GetParam().manualReset);
    ASSERT_NE(event, nullptr);
    const auto t0 = steady_clock::now();
    EXPECT_FALSE(ipc::WaitEvent(event, 60));
    EXPECT_GE(steady_clock::now() - t0, milliseconds(60));
    ipc::SetEvent(event);
    EXPECT_TRUE(ipc::WaitEvent(event, 0)) << "a set after a timed-out wait was lost";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SetFirst, ::testing::ValuesIn(kSetFirst),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the wait for the reply or the engine's end -----------------------------------------

struct EndCase
{
    const char* name;
    bool resultSet;
    // Reaped before the wait; if not, it lingers as an ended process, as an
    // engine that the client started does until the client reaps it.
    bool reaped;
    // The process is opened again after its end, as the client's next request
    // would: there is nothing to open, and the wait must not hang on that.
    bool openedAgain;
    ipc::ReplyWait outcome;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

const EndCase kEnds[] = {
    {"reply_before_the_end_counts", true, true, false, ipc::ReplyWait::Signalled},
    {"no_reply", false, true, false, ipc::ReplyWait::ProcessEnded},
    {"no_reply_not_reaped_yet", false, false, false, ipc::ReplyWait::ProcessEnded},
    {"no_reply_opened_again", false, true, true, ipc::ReplyWait::Failed},
};

class ProcessEnd : public EventTest, public ::testing::WithParamInterface<EndCase>
{
};

// The engine's process has ended by the time the client waits: the wait
// returns without a time-out, and the result event, listed first, wins.
TEST_P(ProcessEnd, WaitEndsWithTheProcess)
{
    const EndCase& c = GetParam();
    ipc::Object* result = MakeEvent(true);
    ASSERT_NE(result, nullptr);
    zvtest::ChildProcess engine;
    zvtest::ChildOptions options;
    options.args = {ZVTEST_IPC_PEER, "ping-pong", std::string("ended ") + c.name};
    options.keepInputOpen = true;
    ASSERT_TRUE(engine.Start(options) && engine.WaitForLine("ready")) << engine.Errors();
    const auto pid = static_cast<std::uint32_t>(engine.Id());
    ipc::ObjectPtr process = ipc::OpenProcess(pid);
    ASSERT_TRUE(process);
    engine.Kill();
    if (c.reaped)
        engine.Wait();
    if (c.openedAgain)
    {
        process = ipc::OpenProcess(pid);
        EXPECT_FALSE(process) << "an ended and reaped process was opened";
    }

    if (c.resultSet)
        ipc::SetEvent(result);
    EXPECT_EQ(ipc::WaitEventOrProcessEnd(result, process.get()), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ProcessEnd, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// A bounded wait on an engine that lives on and does not answer ends when its
// time is up, no sooner; a result already there ends it at once.
TEST_F(EventTest, BoundedReplyWaitEndsWithItsTime)
{
    ipc::Object* result = MakeEvent(true);
    ASSERT_NE(result, nullptr);
    zvtest::ChildProcess engine;
    zvtest::ChildOptions options;
    options.args = {ZVTEST_IPC_PEER, "ping-pong", "bounded wait"};
    options.keepInputOpen = true;
    ASSERT_TRUE(engine.Start(options) && engine.WaitForLine("ready")) << engine.Errors();
    ipc::ObjectPtr process = ipc::OpenProcess(static_cast<std::uint32_t>(engine.Id()));
    ASSERT_TRUE(process);

    const auto start = steady_clock::now();
    EXPECT_EQ(ipc::WaitEventOrProcessEnd(result, process.get(), 50), ipc::ReplyWait::TimedOut);
    EXPECT_GE(steady_clock::now() - start, milliseconds(50));
    ipc::SetEvent(result);
    EXPECT_EQ(ipc::WaitEventOrProcessEnd(result, process.get(), kWaiterMs),
              ipc::ReplyWait::Signalled);
    engine.CloseInput();
    engine.Wait();
}

} // namespace
