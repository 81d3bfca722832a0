// The engine stand-in in the test's own process, under the game's own name, as
// the window's tests use it: its world from a scenario, every request recorded,
// replies held back on demand, and every reply late when
// ZORVANI_TEST_REPLY_DELAY_MS asks for it.
#pragma once

#include "enginesim/engine.h"
#include "enginesim/server.h"
#include "enginesim/world.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace guitest
{

// Every reply of the engine this late: ZORVANI_TEST_REPLY_DELAY_MS runs the
// window's tables again against an engine that keeps the link waiting.
inline int TestReplyDelayMs()
{
    const char* delay = std::getenv("ZORVANI_TEST_REPLY_DELAY_MS");
    return delay ? std::atoi(delay) : 0;
}

class EngineBeside
{
  protected:
    ~EngineBeside() { StopEngine(); }

    // The world from a scenario; the clock stands still unless the scenario
    // says otherwise.
    void StartEngine(const std::string& scenario = R"({"world": "Startup"})")
    {
        std::string error;
        ASSERT_TRUE(m_engine.LoadScenarioText(scenario, error)) << error;
        m_engine.WithWorld(
            [](enginesim::World& w)
            {
                w.SetClockRunning(false);
                return 0;
            });
        m_server = std::make_unique<enginesim::Server>(enginesim::kDefaultGameName, 1u << 20);
        m_server->faults().replyDelayMs = TestReplyDelayMs();
        ASSERT_TRUE(m_server->Open());
        m_engine.AttachServer(m_server.get());
        m_server->Start(
            [this](const enginesim::Request& r)
            {
                {
                    std::lock_guard<std::mutex> lock(m_requestsLock);
                    m_requests.push_back(r.text);
                }
                {
                    std::unique_lock<std::mutex> lock(m_gateLock);
                    m_gateChanged.wait(lock, [this] { return !m_held; });
                }
                return m_engine.Execute(r);
            });
    }
    // A world of this name and nothing else in it.
    void StartEngineWithWorld(const std::string& world)
    {
        StartEngine(R"({"world": ")" + world + R"("})");
    }
    // The engine's objects go; a client that waits on it is let go first.
    virtual void StopEngine()
    {
        ReleaseReplies();
        if (m_server)
            m_server->Close();
        m_engine.AttachServer(nullptr);
        m_server.reset();
    }

    // Runs CAOS (control commands included) on the engine, past the client.
    std::string Caos(const std::string& text) { return m_engine.Execute(text).text; }

    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_requestsLock);
        return m_requests;
    }
    std::size_t RequestCount()
    {
        std::lock_guard<std::mutex> lock(m_requestsLock);
        return m_requests.size();
    }
    std::size_t RequestsOf(std::string_view text)
    {
        std::lock_guard<std::mutex> lock(m_requestsLock);
        std::size_t n = 0;
        for (const std::string& r : m_requests)
            n += r == text;
        return n;
    }

    // Requests that arrive from now on wait for ReleaseReplies, as with a game
    // busy in its own main loop.
    void HoldReplies()
    {
        std::lock_guard<std::mutex> lock(m_gateLock);
        m_held = true;
    }
    void ReleaseReplies()
    {
        {
            std::lock_guard<std::mutex> lock(m_gateLock);
            m_held = false;
        }
        m_gateChanged.notify_all();
    }

    enginesim::Engine m_engine;
    std::unique_ptr<enginesim::Server> m_server;

  private:
    std::mutex m_requestsLock;
    std::vector<std::string> m_requests;
    std::mutex m_gateLock;
    std::condition_variable m_gateChanged;
    bool m_held = false;
};

} // namespace guitest
