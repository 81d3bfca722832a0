// A client killed while it rewrites the file list must leave the old list or the
// new one, whole: the world lists in it cannot be rebuilt.
#include "install/file_installer.h"
#include "install_support.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using zvtest::ListImage;
using zvtest::ListScript;

// Enough worlds that a rewrite takes a while and the kill lands inside one.
std::vector<std::string> Worlds(const std::string& prefix, int count)
{
    std::vector<std::string> worlds;
    for (int i = 0; i < count; ++i)
        worlds.push_back(prefix + std::to_string(i) + std::string(40, 'x'));
    return worlds;
}

// The client folder lives in memory when it can (/dev/shm): flushing there costs
// nothing, so the kills land inside the writing and renaming rather than in the wait
// for the disk, where a list replaced by delete-and-copy would be caught missing or torn.
std::filesystem::path MemoryFolder()
{
    return std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                     : std::filesystem::temp_directory_path();
}

class CrashSafetyTest : public ::testing::Test
{
  protected:
    CrashSafetyTest()
    {
        std::filesystem::create_directories(m_dir.path() / "files");
        g_programDir = wxString(m_dir.str());
        g_gameDir.clear();
    }
    ~CrashSafetyTest() override { g_programDir.clear(); }
    void AddSource(const std::string& name, std::int32_t stamp)
    {
        std::filesystem::path p = m_dir.Write("files/" + name, name);
        struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    }
    void WriteList(const std::string& bytes) { m_dir.Write("filelist.hxl", bytes); }
    bool ListExists() const { return std::filesystem::exists(m_dir.path() / "filelist.hxl"); }
    std::string ReadList() const { return zvtest::TempDir::Read(m_dir.path() / "filelist.hxl"); }

    zvtest::TempDir m_dir{MemoryFolder()};
};

TEST_F(CrashSafetyTest, KilledRewriteLeavesTheOldOrTheNewList)
{
    AddSource("a.catalogue", 1000);
    AddSource("drones.cos", 3000);
    const std::vector<std::string> worldsA = Worlds("alpha ", 200);
    const std::vector<std::string> worldsB = Worlds("beta ", 350);
    const std::string imageA = ListImage({{"a.catalogue", 1000}}, {{"drones.cos", 3000, worldsA}});
    const std::string imageB = ListImage({{"a.catalogue", 1000}}, {{"drones.cos", 3000, worldsB}});
    WriteList(imageA);

    // Rewrites finished by the children, counted across the fork.
    auto* done = static_cast<volatile long*>(
        ::mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(done, MAP_FAILED);
    *done = 0;

    // A child rewrites the list, alternating between the two images, until killed.
    auto spawn = [&]() -> pid_t
    {
        pid_t child = ::fork();
        if (child != 0)
            return child;
        zvtest::ScriptedPrompts prompts;
        FileInstaller installer(prompts);
        installer.Scan();
        for (long n = 0;; ++n)
        {
            // The rewrite a recorded world makes: keep the data section, write the scripts.
            const std::vector<std::string>& worlds = n % 2 ? worldsA : worldsB;
            installer.m_worldLists[0].clear();
            for (const std::string& w : worlds)
                installer.m_worldLists[0].Add(wxString(w));
            if (installer.RewriteScriptSection())
                ++*done;
        }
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
    long rewriteMicros = std::max<long>(1, std::chrono::duration_cast<std::chrono::microseconds>(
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

} // namespace
