// The engine link's own thread. Every exchange with the game runs on it, one
// job at a time, so the window never waits on the game: the real engine
// answers from its own main loop, which a loading world, one of its dialogs or
// a long script can keep busy for seconds, and a runaway script for ever.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

class LinkThread
{
  public:
    using Job = std::function<void()>;

    // Starts the thread, which runs onStart first. What keepAlive holds lives as
    // long as the thread does, also past this object when the thread is left
    // behind (below): the jobs' link, installer and prompts.
    explicit LinkThread(std::shared_ptr<void> keepAlive = nullptr, Job onStart = nullptr);
    // Stop().
    ~LinkThread();
    LinkThread(const LinkThread&) = delete;
    LinkThread& operator=(const LinkThread&) = delete;

    // Runs job on the link thread, unless a job is running: then false, and the
    // job is dropped rather than queued behind an exchange that may never end.
    // afterIdle runs on the link thread once the job is over and the thread
    // counts as idle again (to tell the window so).
    bool TryRun(Job job, Job afterIdle = nullptr);
    // A job is running (or waiting for the engine, or for the player's answer).
    bool Busy() const;
    // Waits until no job runs; false when timeout passed first.
    bool WaitIdle(std::chrono::milliseconds timeout) const;

    // Ends the thread: at once when it is idle (true). A job that is still
    // running is never cut, since an exchange that waits holds the engine's
    // mutex until the engine answers or ends: the thread is left behind with
    // what keepAlive holds, runs no further job, and ends with the process
    // (false).
    bool Stop();
    // Some link thread was left behind by Stop(); the process should end
    // without waiting for it.
    static bool AnyLeftBehind();

  private:
    struct State;
    std::shared_ptr<State> m_state;
};
