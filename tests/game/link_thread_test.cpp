// The engine link's thread: one job at a time, a busy link refuses rather than
// queues, and a job that never ends is left behind with what it needs.
#include "game/link_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace
{

using namespace std::chrono_literals;

// The guard only stops a broken test; every wait below ends on a handshake.
constexpr auto kGuard = 60s;

TEST(LinkThread, RunsOneJobAtATimeAndRefusesWhileBusy)
{
    LinkThread link;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<std::thread::id> ranOn;
    std::promise<void> idleAgain;
    ASSERT_TRUE(link.TryRun(
        [&]
        {
            ranOn.set_value(std::this_thread::get_id());
            started.set_value();
            released.wait();
        },
        [&] { idleAgain.set_value(); }));
    ASSERT_EQ(started.get_future().wait_for(kGuard), std::future_status::ready);
    EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id()) << "not on the caller's thread";
    EXPECT_TRUE(link.Busy());

    bool secondRan = false;
    EXPECT_FALSE(link.TryRun([&] { secondRan = true; })) << "a busy link queued a job";
    EXPECT_FALSE(link.WaitIdle(0ms));

    release.set_value();
    ASSERT_EQ(idleAgain.get_future().wait_for(kGuard), std::future_status::ready);
    // afterIdle runs once the link counts as idle: the next job is taken.
    EXPECT_FALSE(link.Busy());
    std::promise<void> third;
    EXPECT_TRUE(link.TryRun([&] { third.set_value(); }));
    EXPECT_EQ(third.get_future().wait_for(kGuard), std::future_status::ready);
    EXPECT_TRUE(link.WaitIdle(kGuard));
    EXPECT_FALSE(secondRan) << "the refused job ran after all";
    EXPECT_TRUE(link.Stop()) << "an idle link ends at once";
    EXPECT_FALSE(link.TryRun([] {})) << "a stopped link takes no job";
}

TEST(LinkThread, JobStillRunningAtStopIsLeftBehindWithWhatItNeeds)
{
    auto kept = std::make_shared<int>(42);
    std::weak_ptr<int> watch = kept;
    // Shared with the job, which outlives the link object here.
    auto started = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto seenAfterStop = std::make_shared<std::promise<int>>();
    std::future<int> seen = seenAfterStop->get_future();
    {
        LinkThread link(kept);
        const int* value = kept.get();
        kept.reset();
        ASSERT_TRUE(link.TryRun(
            [started, released, seenAfterStop, value]
            {
                started->set_value();
                released.wait();
                seenAfterStop->set_value(*value);
            }));
        ASSERT_EQ(started->get_future().wait_for(kGuard), std::future_status::ready);
        EXPECT_FALSE(link.Stop()) << "a job that is still running was waited for";
        EXPECT_TRUE(LinkThread::AnyLeftBehind());
    }
    // The link object is gone; its thread and what it keeps are not.
    EXPECT_FALSE(watch.expired());
    release->set_value();
    ASSERT_EQ(seen.wait_for(kGuard), std::future_status::ready);
    EXPECT_EQ(seen.get(), 42);
}

TEST(LinkThread, RunsItsStartFirstOnItsOwnThread)
{
    std::promise<std::thread::id> startedOn;
    std::thread::id jobOn;
    LinkThread link(nullptr, [&] { startedOn.set_value(std::this_thread::get_id()); });
    std::promise<void> done;
    ASSERT_TRUE(link.TryRun(
        [&]
        {
            jobOn = std::this_thread::get_id();
            done.set_value();
        }));
    ASSERT_EQ(done.get_future().wait_for(kGuard), std::future_status::ready);
    EXPECT_EQ(startedOn.get_future().get(), jobOn);
}

} // namespace
