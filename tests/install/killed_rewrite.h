// The killed-rewrite harness: children that rewrite the file list again and again
// are killed at random moments, and after every kill the list on the disk must be
// one of the whole lists they move between, and the next start of the client must
// read it without calling it damaged. The world lists in it cannot be rebuilt, so
// a missing or torn list is a real loss. Runs that change many files (installing
// over the game's own files, the add-on's removal) are killed once each from the
// same start, and the next run must finish their work.
//
// ZORVANI_CRASH_TRIALS sets the number of kills per test (250 when unset);
// scripts/test --long sets 1,000.
#pragma once

#include "install/file_installer.h"
#include "install/file_list.h"
#include "install/game_paths.h"
#include "support/captured_log.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <optional>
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

// Kills per test: ZORVANI_CRASH_TRIALS, or 250; 0 when it is set but not a positive number.
inline int CrashTrials()
{
    const char* text = std::getenv("ZORVANI_CRASH_TRIALS");
    if (!text || !*text)
        return 250;
    char* end = nullptr;
    long trials = std::strtol(text, &end, 10);
    return *end == '\0' && trials > 0 && trials <= 1000000 ? static_cast<int>(trials) : 0;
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
    // A source file holding bytes (its name when none are given) with the stamp as its
    // modification time; the stamp is set last, so a file cut short while it is written
    // never carries a stamp a list could hold.
    void AddSource(const std::string& name, std::int32_t stamp, const std::string& bytes = {})
    {
        std::filesystem::path p = m_dir.Write("files/" + name, bytes.empty() ? name : bytes);
        struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    }
    void WriteList(const std::string& bytes) { m_dir.Write("filelist.hxl", bytes); }
    bool ListExists() const { return std::filesystem::exists(m_dir.path() / "filelist.hxl"); }
    std::string ReadList() const { return TempDir::Read(m_dir.path() / "filelist.hxl"); }
    void RemoveList() { std::filesystem::remove(m_dir.path() / "filelist.hxl"); }

  public:
    // One rewrite in a child; n counts the child's rewrites from 0, true when one
    // finished.
    using RewriteStep = std::function<bool(long n)>;

    // The lists a kill may leave, each whole: nullopt stands for no list at all.
    using WholeLists = std::vector<std::optional<std::string>>;

    struct KilledRewrite
    {
        // On the disk before the first child and after a fault (nullopt: no list).
        std::optional<std::string> start;
        WholeLists whole;
        // Runs in the child and gives its rewrite.
        std::function<RewriteStep()> prepare;
        // Runs after every kill that left a whole list, for what else must hold then.
        std::function<void()> check;
    };

  protected:
    // Starts each child from imageA on the disk. Expects no kill to leave the list
    // missing or other than imageA or imageB, and the next start to read it whole.
    void ExpectKilledRewritesLeaveAWholeList(const std::string& imageA, const std::string& imageB,
                                             const std::function<RewriteStep()>& prepare)
    {
        ExpectKilledRewritesLeaveAWholeList({imageA, {imageA, imageB}, prepare, {}});
    }

    void ExpectKilledRewritesLeaveAWholeList(const KilledRewrite& rewrite)
    {
        const int trials = CrashTrials();
        ASSERT_GT(trials, 0) << "ZORVANI_CRASH_TRIALS must be a positive number";
        PutBack(rewrite.start);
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
            RewriteStep step = rewrite.prepare();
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
        PutBack(rewrite.start);

        std::mt19937 random(12345);
        std::uniform_int_distribution<long> delay(0, rewriteMicros);
        int torn = 0, missing = 0, damaged = 0;
        std::vector<int> left(rewrite.whole.size());
        begin = std::chrono::steady_clock::now();
        for (int run = 0; run < trials; ++run)
        {
            long before = *done;
            pid_t child = spawn();
            ASSERT_GE(child, 0);
            // Every kill meets a child at work: after a whole rewrite, somewhere in the next.
            bool working = waitFor(before + 1);
            ::usleep(static_cast<useconds_t>(delay(random)));
            ASSERT_TRUE(stop(child)) << "child ended on its own";
            ASSERT_TRUE(working) << "child never finished a rewrite";

            std::optional<std::string> now;
            if (ListExists())
                now = ReadList();
            auto found = std::find(rewrite.whole.begin(), rewrite.whole.end(), now);
            // Judged whatever the bytes, so a torn list that the start calls whole shows too.
            bool reportsDamage = NextStartReportsDamage();
            damaged += reportsDamage ? 1 : 0;
            if (found != rewrite.whole.end())
            {
                ++left[static_cast<size_t>(found - rewrite.whole.begin())];
                if (rewrite.check)
                    rewrite.check();
                if (!reportsDamage)
                    continue;
            }
            else
            {
                ++(now ? torn : missing);
            }
            // A fault is counted and the list put back, so the next child starts whole.
            PutBack(rewrite.start);
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::string figures = std::to_string(trials) + " trials, " + std::to_string(torn) +
                              " torn, " + std::to_string(missing) + " missing, " +
                              std::to_string(damaged) + " damage reported; left per whole list:";
        for (size_t i = 0; i < left.size(); ++i)
            figures += std::string(" ") + (rewrite.whole[i] ? "list " : "none ") + "#" +
                       std::to_string(i) + "=" + std::to_string(left[i]);
        char took[32];
        std::snprintf(took, sizeof took, "; %.1f s", seconds);
        std::printf("killed rewrites: %s%s\n", figures.c_str(), took);
        RecordProperty("killed_rewrites", figures + took);
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(torn, 0);
        EXPECT_EQ(damaged, 0);
        ::munmap(const_cast<long*>(done), sizeof(long));
    }

    // What the client reads first when it starts: the scan of the source folder against
    // the list. True when it says the list is damaged, shows a box, or leaves a list the
    // start's own rewrite would have to call damaged (its data section not whole).
    bool NextStartReportsDamage()
    {
        ScriptedPrompts prompts;
        CapturedLog log;
        FileInstaller installer(prompts);
        installer.Scan();
        bool reported = !prompts.messages.empty();
        for (const wxString& line : log.lines)
            reported = reported || line.Contains("is damaged");
        if (ListExists())
        {
            filelist::Decoded decoded = filelist::Decode(ReadList());
            reported = reported || !decoded.dataSectionWhole ||
                       decoded.dataDamage != filelist::kWhole ||
                       decoded.scriptDamage != filelist::kWhole;
        }
        return reported;
    }

    void PutBack(const std::optional<std::string>& list)
    {
        if (list)
            WriteList(*list);
        else
            RemoveList();
    }

    // A run that changes many files (an installation, the add-on's removal) is killed
    // once at a random moment of its course, from the same start every time; the
    // next run must finish its work from whatever the kill left.
    struct KilledRun
    {
        // Puts the start on the disk, before each child.
        std::function<void()> start;
        // The run, once, in the child.
        std::function<void()> run;
        // Names what a kill left (before the next run), for the figures.
        std::function<std::string()> left;
        // The next run and what must hold after it; empty when all holds, else what did not.
        std::function<std::string()> finish;
    };

    void ExpectKilledRunsAreFinishedByTheNext(const KilledRun& killed)
    {
        const int trials = CrashTrials();
        ASSERT_GT(trials, 0) << "ZORVANI_CRASH_TRIALS must be a positive number";
        // Children that have begun their run, counted across the fork.
        auto* begun = static_cast<volatile long*>(::mmap(
            nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(begun, MAP_FAILED);
        *begun = 0;
        auto spawn = [&]() -> pid_t
        {
            pid_t child = ::fork();
            if (child != 0)
                return child;
            ++*begun;
            killed.run();
            ::_exit(0);
        };
        auto waitBegun = [&](long target)
        {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (*begun < target)
            {
                if (std::chrono::steady_clock::now() > until)
                    return false;
                ::usleep(10);
            }
            return true;
        };

        // How long one whole run takes here (the quickest of three, once the files are
        // in the cache); the kills are spread over it.
        long runMicros = std::numeric_limits<long>::max();
        for (int i = 0; i < 3; ++i)
        {
            killed.start();
            long before = *begun;
            pid_t child = spawn();
            ASSERT_GE(child, 0);
            ASSERT_TRUE(waitBegun(before + 1));
            auto begin = std::chrono::steady_clock::now();
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a whole run failed";
            runMicros =
                std::min<long>(runMicros, std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - begin)
                                              .count());
        }

        std::mt19937 random(12345);
        std::uniform_int_distribution<long> delay(0, runMicros);
        std::map<std::string, int> left;
        int ranOut = 0, unfinished = 0;
        std::string firstFault;
        auto begin = std::chrono::steady_clock::now();
        for (int trial = 0; trial < trials; ++trial)
        {
            killed.start();
            long before = *begun;
            pid_t child = spawn();
            ASSERT_GE(child, 0);
            ASSERT_TRUE(waitBegun(before + 1)) << "child never began";
            ::usleep(static_cast<useconds_t>(delay(random)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            ranOut += WIFSIGNALED(status) ? 0 : 1;
            ++left[killed.left()];
            std::string fault = killed.finish();
            if (!fault.empty())
            {
                ++unfinished;
                if (firstFault.empty())
                    firstFault = "trial " + std::to_string(trial) + ": " + fault;
            }
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::string figures = std::to_string(trials) + " trials, " + std::to_string(ranOut) +
                              " ended before the kill, " + std::to_string(unfinished) +
                              " not finished by the next run; the kill left:";
        for (const auto& [what, count] : left)
            figures += " " + what + "=" + std::to_string(count);
        char took[32];
        std::snprintf(took, sizeof took, "; %.1f s", seconds);
        std::printf("killed runs: %s%s\n", figures.c_str(), took);
        RecordProperty("killed_runs", figures + took);
        EXPECT_EQ(unfinished, 0) << firstFault;
        ::munmap(const_cast<long*>(begun), sizeof(long));
    }

    TempDir m_dir{MemoryFolder()};
};

} // namespace zvtest
