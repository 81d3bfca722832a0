// The killed-rewrite harness: children that rewrite the file list again and again
// are killed at random moments, and after every kill the list on the disk must be
// one of the two whole lists they alternate between. The world lists in it cannot
// be rebuilt, so a missing or torn list is a real loss.
#pragma once

#include "install/game_paths.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zvtest
{

// Enough worlds that a rewrite takes a while and the kill lands inside one.
inline std::vector<std::string> ManyWorlds(const std::string& prefix, int count)
{
    std::vector<std::string> worlds;
    for (int i = 0; i < count; ++i)
        worlds.push_back(prefix + std::to_string(i) + std::string(40, 'x'));
    return worlds;
}

// The client folder lives in memory when it can (/dev/shm): flushing there costs
// nothing, so the kills land inside the writing and renaming rather than in the wait
// for the disk, where a list replaced by delete-and-copy would be caught missing or torn.
inline std::filesystem::path MemoryFolder()
{
    return std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                     : std::filesystem::temp_directory_path();
}

// A client folder in memory, set as g_programDir, with its source folder.
class KilledRewriteTest : public ::testing::Test
{
  protected:
    KilledRewriteTest()
    {
        std::filesystem::create_directories(m_dir.path() / "files");
        g_programDir = wxString(m_dir.str());
        g_gameDir.clear();
    }
    ~KilledRewriteTest() override { g_programDir.clear(); }
    void AddSource(const std::string& name, std::int32_t stamp)
    {
        std::filesystem::path p = m_dir.Write("files/" + name, name);
        struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    }
    void WriteList(const std::string& bytes) { m_dir.Write("filelist.hxl", bytes); }
    bool ListExists() const { return std::filesystem::exists(m_dir.path() / "filelist.hxl"); }
    std::string ReadList() const { return TempDir::Read(m_dir.path() / "filelist.hxl"); }

    // One rewrite in a child; n counts the child's rewrites from 0, true when one
    // finished.
    using RewriteStep = std::function<bool(long n)>;

    // Starts each child from imageA on the disk; prepare runs in the child and gives
    // its rewrite. Expects no kill to leave the list missing or other than imageA or
    // imageB.
    void ExpectKilledRewritesLeaveAWholeList(const std::string& imageA, const std::string& imageB,
                                             const std::function<RewriteStep()>& prepare)
    {
        WriteList(imageA);
        // Rewrites finished by the children, counted across the fork.
        auto* done = static_cast<volatile long*>(::mmap(
            nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(done, MAP_FAILED);
        *done = 0;

        auto spawn = [&]() -> pid_t
        {
            pid_t child = ::fork();
            if (child != 0)
                return child;
            RewriteStep step = prepare();
            for (long n = 0;; ++n)
                if (step(n))
                    ++*done;
        };
        // Waits until the children have finished `target` rewrites in all; false after 10 s.
        auto waitFor = [&](long target)
        {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (*done < target)
            {
                if (std::chrono::steady_clock::now() > until)
                    return false;
                ::usleep(10);
            }
            return true;
        };
        auto stop = [](pid_t child)
        {
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            return WIFSIGNALED(status);
        };

        // How long one rewrite takes here (sanitizers and disks differ a lot).
        pid_t first = spawn();
        ASSERT_GE(first, 0);
        ASSERT_TRUE(waitFor(1));
        auto begin = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitFor(11));
        long rewriteMicros =
            std::max<long>(1, std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - begin)
                                      .count() /
                                  10);
        ASSERT_TRUE(stop(first));
        WriteList(imageA);

        std::mt19937 random(12345);
        std::uniform_int_distribution<long> delay(0, rewriteMicros);
        const int kRuns = 250;
        int torn = 0, missing = 0;
        for (int run = 0; run < kRuns; ++run)
        {
            long before = *done;
            pid_t child = spawn();
            ASSERT_GE(child, 0);
            // Every kill meets a child at work: after a whole rewrite, somewhere in the next.
            bool working = waitFor(before + 1);
            ::usleep(static_cast<useconds_t>(delay(random)));
            ASSERT_TRUE(stop(child)) << "child ended on its own";
            ASSERT_TRUE(working) << "child never finished a rewrite";

            // A fault is counted and the list put back, so the next child starts whole.
            if (!ListExists())
            {
                ++missing;
                WriteList(imageA);
                continue;
            }
            std::string now = ReadList();
            if (now != imageA && now != imageB)
            {
                ++torn;
                WriteList(imageA);
            }
        }
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(torn, 0);
        ::munmap(const_cast<long*>(done), sizeof(long));
    }

    TempDir m_dir{MemoryFolder()};
};

} // namespace zvtest
