// The journey test, and the same story as the demo's tour:
//   journey_tests                 the test (GoogleTest)
//   journey_tests --tour FOLDER   the tour: a picture per step into FOLDER, no checks that stop it
#include "journey/journey.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

namespace
{

journey::Settings Installed()
{
    journey::Settings s;
    s.clientPath = CLIENT_PATH;
    s.caosPath = CAOS_PATH;
    s.engineSimPath = ENGINE_SIM_PATH;
    s.sourceDir = ZORVANI_SOURCE_DIR;
    return s;
}

TEST(Journey, PlayersStory)
{
    if (const auto missing = journey::Desktop::MissingTool())
        GTEST_SKIP() << "the journey needs " << *missing
                     << " on the PATH (scripts/install-deps installs it)";
    const char* fixed = std::getenv("ZORVANI_JOURNEY_SEED");
    const unsigned seed =
        fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device()();
    std::cout << "journey seed " << seed << " (ZORVANI_JOURNEY_SEED=" << seed << " repeats it)"
              << std::endl;

    zvtest::TempDir work;
    journey::Settings settings = Installed();
    settings.workDir = work.str();
    settings.shotsDir = JOURNEY_PICTURES_DIR;
    settings.seed = seed;
    journey::Journey story(settings, [](const std::string& what) { ADD_FAILURE() << what; });
    EXPECT_TRUE(story.Run());
    for (const std::string& note : story.Notes())
        std::cout << note << std::endl;
    for (const std::string& picture : story.Pictures())
        std::cout << "picture: " << picture << std::endl;
}

int Tour(const std::string& folder)
{
    if (const auto missing = journey::Desktop::MissingTool())
    {
        std::cerr << "the tour needs " << *missing << " (scripts/install-deps installs it)\n";
        return 1;
    }
    journey::Settings settings = Installed();
    settings.workDir = folder + "/story";
    settings.shotsDir = folder;
    settings.tour = true;
    // Each step as it happens: the tour takes minutes.
    settings.onPicture = [](const std::string& path)
    { std::cout << "screenshot: " << path << std::endl; };
    journey::Journey story(settings, [](const std::string& what)
                           { std::cout << "note: " << what << std::endl; });
    const bool whole = story.Run();
    if (!whole)
        std::cout << "the tour stopped early (see the note above)\n";
    return whole ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--tour")
        return Tour(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
