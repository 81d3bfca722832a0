// Lists cut short or with forged numbers must be read within their bytes: no
// crash, no allocation larger than the file, and a whole list written afterwards.
#include "install/file_installer.h"
#include "install/file_list.h"
#include "support/install_support.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

// The replacement operators below pair malloc with free themselves; the compiler only
// sees free() called on what an operator new returned.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{

std::atomic<bool> g_tracking{false};
std::atomic<std::size_t> g_largest{0};

} // namespace

// Every allocation of this test program passes here, so the largest one made while
// a damaged list is read can be checked against the list's size.
void* operator new(std::size_t size)
{
    if (g_tracking && size > g_largest)
        g_largest = size;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{

using zvtest::Le32;
using zvtest::ListData;
using zvtest::ListImage;
using zvtest::ListScript;

// Reads a list the way the format says, strictly, to judge what the installer wrote.
bool WholeList(const std::string& list, std::int32_t* dataCount = nullptr,
               std::int32_t* scriptCount = nullptr)
{
    filelist::ByteReader r(list);
    std::int32_t mark, length, count, v;
    if (!r.ReadInt32(mark) || mark != 4 || !r.ReadInt32(length) || !r.ReadInt32(count))
        return false;
    if (dataCount)
        *dataCount = count;
    for (std::int32_t i = 0; i < count; ++i)
        if (!r.SkipString() || !r.ReadInt32(v) || !r.ReadInt32(v))
            return false;
    if (r.Position() != 8 + static_cast<std::size_t>(length) || !r.ReadInt32(count))
        return false;
    if (scriptCount)
        *scriptCount = count;
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::int32_t worlds;
        if (!r.SkipString() || !r.ReadInt32(v) || !r.ReadInt32(worlds) || worlds < 0)
            return false;
        for (std::int32_t w = 0; w < worlds; ++w)
            if (!r.SkipString())
                return false;
    }
    return r.Remaining() == 0;
}

class DamagedListTest : public ::testing::Test, public zvtest::InstallFixture
{
  protected:
    void SetUp() override
    {
        AddSource("a.catalogue", "cat", 1000);
        AddSource("pic.c16", "pic", 1001);
        AddSource("drones.cos", "s1", 3000);
        AddSource("virus.cos", "s2", 3001);
    }

    static std::string Valid()
    {
        return ListImage(
            {{"a.catalogue", 1000}, {"pic.c16", 1001}},
            {{"drones.cos", 3000, {"ship one", "ship two"}}, {"virus.cos", 3001, {"ship one"}}});
    }

    // Scans and runs both rewrites over the damaged list; returns the largest allocation.
    std::size_t Exercise(const std::string& damaged, const std::string& what)
    {
        WriteList(damaged);
        zvtest::ScriptedPrompts prompts;
        zvtest::CapturedLog log;
        FileInstaller installer(prompts);
        g_largest = 0;
        g_tracking = true;
        installer.Scan();
        g_tracking = false;
        std::size_t largest = g_largest;
        EXPECT_EQ(installer.m_worldLists.size(), installer.m_scriptFiles.size()) << what;
        if (damaged != Valid())
        {
            EXPECT_TRUE(installer.m_filesChanged || installer.m_scriptsChanged) << what;
        }

        if (installer.m_filesChanged)
        {
            wxArrayString failed;
            g_largest = 0;
            g_tracking = true;
            installer.InstallFiles(failed);
            g_tracking = false;
            largest = std::max<std::size_t>(largest, g_largest);
            EXPECT_TRUE(failed.empty()) << what;
            std::int32_t dataCount = -1;
            EXPECT_TRUE(WholeList(ReadList(), &dataCount)) << what;
            EXPECT_EQ(dataCount, 2) << what;
        }
        g_largest = 0;
        g_tracking = true;
        installer.SyncScriptSection();
        g_tracking = false;
        largest = std::max<std::size_t>(largest, g_largest);
        std::int32_t scriptCount = -1;
        EXPECT_TRUE(WholeList(ReadList(), nullptr, &scriptCount)) << what;
        EXPECT_EQ(scriptCount, 2) << what;
        EXPECT_TRUE(prompts.messages.empty()) << what;
        return largest;
    }
};

TEST_F(DamagedListTest, EveryTruncationIsReadSafely)
{
    const std::string valid = Valid();
    for (std::size_t cut = 0; cut < valid.size(); ++cut)
    {
        std::string damaged = valid.substr(0, cut);
        std::size_t largest = Exercise(damaged, "cut at " + std::to_string(cut));
        // Paths and log lines (wide strings) cost a little whatever the list holds.
        EXPECT_LE(largest, std::max<std::size_t>(cut, 4096)) << "cut at " << cut;
    }
}

struct Forged
{
    const char* label;
    std::size_t offset; // where the forged 32-bit value goes in Valid()
    std::int32_t value;
};

void PrintTo(const Forged& c, std::ostream* os)
{
    *os << c.label;
}

class ForgedNumbers : public DamagedListTest, public ::testing::WithParamInterface<Forged>
{
};

TEST_P(ForgedNumbers, AreNeverTrusted)
{
    std::string damaged = Valid();
    damaged.replace(GetParam().offset, 4, Le32(GetParam().value));
    std::size_t largest = Exercise(damaged, GetParam().label);
    EXPECT_LE(largest, std::max<std::size_t>(damaged.size(), 4096));
}

// Offsets in Valid(): 4 data length, 8 data count, 12 first data name length,
// 54 script count, 58 first script name length, 76 its world count,
// 80 its first world name length.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForgedNumbers,
    ::testing::Values(
        Forged{"DataLengthNegative", 4, -100}, Forged{"DataLengthHuge", 4, INT32_MAX},
        Forged{"DataLengthZero", 4, 0}, Forged{"DataCountNegative", 8, -1},
        Forged{"DataCountHuge", 8, INT32_MAX}, Forged{"DataNameLengthNegative", 12, -5},
        Forged{"DataNameLengthHuge", 12, INT32_MAX}, Forged{"ScriptCountNegative", 54, -1},
        Forged{"ScriptCountHuge", 54, INT32_MAX}, Forged{"ScriptNameLengthHuge", 58, 0x40000000},
        Forged{"WorldCountHuge", 76, INT32_MAX}, Forged{"WorldCountNegative", 76, INT32_MIN},
        Forged{"WorldNameLengthHuge", 80, 0x7ffffff0}, Forged{"WorldNameLengthNegative", 80, -1}),
    [](const ::testing::TestParamInfo<Forged>& info) { return std::string(info.param.label); });

TEST_F(DamagedListTest, OffsetsOfTheForgedCasesHoldWhatTheyClaim)
{
    std::string valid = Valid();
    EXPECT_EQ(valid.substr(4, 4), Le32(46));
    EXPECT_EQ(valid.substr(54, 4), Le32(2));
    EXPECT_EQ(valid.substr(58, 4), Le32(10));
    EXPECT_EQ(valid.substr(62, 10), "drones.cos");
    EXPECT_EQ(valid.substr(76, 4), Le32(2));
    EXPECT_EQ(valid.substr(80, 4), Le32(8));
}

TEST_F(DamagedListTest, DamageIsLoggedWithTheListsName)
{
    std::string damaged = Valid().substr(0, 70);
    WriteList(damaged);
    zvtest::ScriptedPrompts prompts;
    zvtest::CapturedLog log;
    FileInstaller installer(prompts);
    installer.Scan();
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines[0].Find(Client("filelist.hxl").string()), wxNOT_FOUND) << log.lines[0];
    EXPECT_TRUE(installer.m_scriptsChanged);
    EXPECT_FALSE(installer.m_filesChanged);
}

} // namespace
