/*
 * Helper threads draw indexes from one shared counter, so a slow item holds up only the helper
 * working on it. Finished items are flagged under the mutex, which is what Wait sleeps on.
 */
#include "install/side_by_side.h"

#include <algorithm>

SideBySide::SideBySide(std::size_t count, std::size_t helpers,
                       std::function<void(std::size_t)> work)
    : m_work(std::move(work)), m_count(count), m_done(count, false)
{
    const std::size_t threads = std::min(std::max<std::size_t>(helpers, 1), count);
    for (std::size_t t = 0; t < threads; ++t)
        m_helpers.emplace_back([this] { Run(); });
}

SideBySide::~SideBySide()
{
    for (std::thread& helper : m_helpers)
        helper.join();
}

void SideBySide::Run()
{
    for (std::size_t i = m_next++; i < m_count; i = m_next++)
    {
        m_work(i);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done[i] = true;
        m_finished.notify_all();
    }
}

void SideBySide::Wait(std::size_t i)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [&] { return m_done[i]; });
}

std::size_t SideBySide::Helpers()
{
    // An unknown processor count comes back as 0 and becomes 1 here, so the subtraction below
    // cannot wrap round.
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(processors - 1, 1, 7);
}
