// Recording a world rewrites the whole file list; a client killed at any moment of
// it leaves the list as it was or as it was meant to be, never without one.
#include "install/file_installer.h"
#include "install/install_support.h"
#include "install/killed_rewrite.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

using zvtest::ListImage;

class RecordWorldCrashTest : public zvtest::KilledRewriteTest
{
};

TEST_F(RecordWorldCrashTest, KilledRecordingLeavesTheOldOrTheNewList)
{
    AddSource("a.catalogue", 1000);
    AddSource("beacon.cos", 3000);
    AddSource("drones.cos", 3001);
    const std::vector<std::string> worlds = zvtest::ManyWorlds("ship ", 200);
    std::vector<std::string> withCube = worlds;
    withCube.push_back("cube ship");
    // The script entries are written in the folder's order; the images follow it.
    zvtest::ScriptedPrompts quiet;
    FileInstaller probe(quiet);
    probe.Scan();
    ASSERT_EQ(probe.m_scriptFiles.size(), 2u);
    std::vector<zvtest::ListScript> scriptsA, scriptsB;
    for (size_t i = 0; i < 2; ++i)
    {
        const std::string name = probe.m_scriptFiles[i].ToStdString();
        const std::int32_t stamp = name == "beacon.cos" ? 3000 : 3001;
        scriptsA.push_back({name, stamp, worlds});
        scriptsB.push_back({name, stamp, withCube});
    }
    const std::string imageA = ListImage({{"a.catalogue", 1000}}, scriptsA);
    const std::string imageB = ListImage({{"a.catalogue", 1000}}, scriptsB);

    ExpectKilledRewritesLeaveAWholeList(
        imageA, imageB,
        [&]() -> RewriteStep
        {
            static zvtest::ScriptedPrompts prompts;
            auto installer = std::make_shared<FileInstaller>(prompts);
            installer->Scan();
            // Assimilate and clean sweep the same ship by turns.
            return [installer](long n) { return installer->RecordWorld("Cube Ship", n % 2 == 0); };
        });
}

} // namespace
