// What another thread may learn of the connection while an exchange is under
// way: how long it has waited, whether the last one was answered; and that a
// retired connection sends nothing more.
#include "enginesim/server.h"
#include "game/caos_connection.h"
#include "support/ipc_namespace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using enginesim::Reply;
using enginesim::Request;

constexpr auto kGuard = 60s;

class ExchangeWatch : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zvtest::UseOwnIpcNamespace();
        ASSERT_TRUE(m_server.Open());
        // The engine answers "1" once the test lets it, and counts what reaches it.
        m_server.Start(
            [this](const Request&)
            {
                ++m_requests;
                m_arrived.set_value();
                m_answer.wait();
                return Reply{"1", false};
            });
    }
    void TearDown() override { m_server.Close(); }

    enginesim::Server m_server{"Docking Station", 4096};
    std::atomic<int> m_requests{0};
    std::promise<void> m_arrived;
    std::promise<void> m_release;
    std::shared_future<void> m_answer = m_release.get_future().share();
};

TEST_F(ExchangeWatch, WaitingGrowsWhileTheEngineHoldsTheReply)
{
    CaosConnection link("Docking Station");
    EXPECT_EQ(link.Waiting(), 0ms);
    std::future<bool> answered =
        std::async(std::launch::async,
                   [&]
                   {
                       wxString reply;
                       return link.Execute("outv 1", reply) && reply == "1";
                   });
    ASSERT_EQ(m_arrived.get_future().wait_for(kGuard), std::future_status::ready);
    // The request is in the engine's hands: the exchange is waiting, for longer each time.
    const auto first = link.Waiting();
    const auto guard = std::chrono::steady_clock::now() + kGuard;
    while (link.Waiting() <= first && std::chrono::steady_clock::now() < guard)
        std::this_thread::yield();
    EXPECT_GT(link.Waiting(), first);
    m_release.set_value();
    ASSERT_EQ(answered.wait_for(kGuard), std::future_status::ready);
    EXPECT_TRUE(answered.get());
    EXPECT_EQ(link.Waiting(), 0ms);
    EXPECT_TRUE(link.LastAnswered());
}

TEST_F(ExchangeWatch, RetiredConnectionSendsNothingMore)
{
    CaosConnection link("Docking Station");
    m_release.set_value();
    wxString reply;
    ASSERT_TRUE(link.Execute("outv 1", reply));
    EXPECT_EQ(m_requests, 1);

    link.Retire();
    EXPECT_FALSE(link.Execute("outv 1", reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(m_requests, 1) << "a retired connection reached the engine";
}

} // namespace
