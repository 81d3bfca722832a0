// Work on many independent files at once: hashing or copying thousands of small
// files one after another leaves all but one processor idle, and one big file
// holds up every file behind it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class SideBySide
{
  public:
    // Starts work(i) for every i below count on helper threads of its own, in rising
    // order of i, never on the calling thread. At least one helper, at most
    // `helpers`, and never more than there is work.
    SideBySide(std::size_t count, std::size_t helpers, std::function<void(std::size_t)> work);
    // Returns once every work has run.
    ~SideBySide();
    SideBySide(const SideBySide&) = delete;
    SideBySide& operator=(const SideBySide&) = delete;

    // Returns once work(i) has run; what it wrote is then visible to the caller.
    void Wait(std::size_t i);

    // Helpers for this machine: one fewer than its processors, at most seven.
    static std::size_t Helpers();

  private:
    void Run();

    std::function<void(std::size_t)> m_work;
    std::size_t m_count;
    std::atomic<std::size_t> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::vector<bool> m_done; // guarded by m_mutex
    std::vector<std::thread> m_helpers;
};
