// A client killed while it rewrites the file list must leave the old list or the
// new one, whole: the world lists in it cannot be rebuilt.
#include "install/file_installer.h"
#include "install/killed_rewrite.h"
#include "install_support.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

using zvtest::ListImage;

class CrashSafetyTest : public zvtest::KilledRewriteTest
{
};

TEST_F(CrashSafetyTest, KilledRewriteLeavesTheOldOrTheNewList)
{
    AddSource("a.catalogue", 1000);
    AddSource("drones.cos", 3000);
    const std::vector<std::string> worldsA = zvtest::ManyWorlds("alpha ", 200);
    const std::vector<std::string> worldsB = zvtest::ManyWorlds("beta ", 350);
    const std::string imageA = ListImage({{"a.catalogue", 1000}}, {{"drones.cos", 3000, worldsA}});
    const std::string imageB = ListImage({{"a.catalogue", 1000}}, {{"drones.cos", 3000, worldsB}});

    ExpectKilledRewritesLeaveAWholeList(imageA, imageB,
                                        [&]() -> RewriteStep
                                        {
                                            static zvtest::ScriptedPrompts prompts;
                                            auto installer =
                                                std::make_shared<FileInstaller>(prompts);
                                            installer->Scan();
                                            // The rewrite a recorded world makes: keep the data
                                            // section, write the scripts.
                                            return [installer, &worldsA, &worldsB](long n)
                                            {
                                                const std::vector<std::string>& worlds =
                                                    n % 2 ? worldsA : worldsB;
                                                installer->m_worldLists[0].clear();
                                                for (const std::string& w : worlds)
                                                    installer->m_worldLists[0].Add(wxString(w));
                                                return installer->RewriteScriptSection();
                                            };
                                        });
}

} // namespace
