#include "game/link_thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

std::atomic<bool> g_leftBehind{false};

} // namespace

struct LinkThread::State
{
    std::shared_ptr<void> keepAlive;
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    Job job; // the one waiting to run, or running
    Job afterIdle;
    bool busy = false; // from TryRun until the job has returned
    bool stopping = false;
    std::thread thread;
};

LinkThread::LinkThread(std::shared_ptr<void> keepAlive, Job onStart)
    : m_state(std::make_shared<State>())
{
    m_state->keepAlive = std::move(keepAlive);
    // The thread holds the state itself: left behind, it outlives this object.
    m_state->thread = std::thread(
        [state = m_state, onStart = std::move(onStart)]
        {
            if (onStart)
                onStart();
            std::unique_lock<std::mutex> lock(state->lock);
            for (;;)
            {
                state->changed.wait(lock, [&] { return state->stopping || state->job; });
                if (state->stopping)
                    return;
                Job job = std::move(state->job);
                Job afterIdle = std::move(state->afterIdle);
                state->job = nullptr;
                state->afterIdle = nullptr;
                lock.unlock();
                job();
                // Whatever the job held goes before the link counts as idle.
                job = nullptr;
                lock.lock();
                state->busy = false;
                state->changed.notify_all();
                if (afterIdle)
                {
                    lock.unlock();
                    afterIdle();
                    afterIdle = nullptr;
                    lock.lock();
                }
            }
        });
}

LinkThread::~LinkThread()
{
    Stop();
}

bool LinkThread::TryRun(Job job, Job afterIdle)
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    if (m_state->busy || m_state->stopping || m_state->job)
        return false;
    m_state->busy = true;
    m_state->job = std::move(job);
    m_state->afterIdle = std::move(afterIdle);
    m_state->changed.notify_all();
    return true;
}

bool LinkThread::Busy() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->busy;
}

bool LinkThread::WaitIdle(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_state->lock);
    return m_state->changed.wait_for(lock, timeout, [&] { return !m_state->busy; });
}

bool LinkThread::Stop()
{
    bool idle = false;
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        if (!m_state->thread.joinable())
            return !m_state->busy;
        m_state->stopping = true;
        idle = !m_state->busy;
        m_state->changed.notify_all();
    }
    if (idle)
    {
        m_state->thread.join();
        return true;
    }
    m_state->thread.detach();
    g_leftBehind = true;
    return false;
}

bool LinkThread::AnyLeftBehind()
{
    return g_leftBehind;
}
