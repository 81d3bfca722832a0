// Scenarios and the control commands that change a running world.
#include "enginesim_support.h"

#include "support/temp_dir.h"

#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using enginesim::Engine;

namespace
{

TEST(Scenario, JsonTextBecomesWindows1252Bytes)
{
    struct
    {
        const char* utf8;
        const char* bytes;
        bool ok;
    } cases[] = {
        {"plain", "plain", true},
        {"Li\xC3\xABna", "Li\xEBna", true}, // ë
        {"\xE2\x82\xAC", "\x80", true},     // euro sign
        {"\xC2\x81", "\x81", true},         // a byte Windows-1252 leaves unassigned
        {"\xC5\xB8", "\x9F", true},         // Ÿ
        {"\xE4\xB8\xAD", "", false},        // no Windows-1252 byte
        {"\xC3", "", false},                // cut short
        {"\xC3\x28", "", false},            // not a continuation byte
    };
    for (const auto& c : cases)
    {
        std::string out;
        EXPECT_EQ(enginesim::Utf8ToGameBytes(c.utf8, out), c.ok) << c.utf8;
        if (c.ok)
        {
            EXPECT_EQ(out, c.bytes);
        }
    }
}

TEST(Scenario, BadScenariosLeaveTheWorldAsItWas)
{
    const char* bad[] = {
        "not json",
        "[1, 2]",
        R"({"world": 5})",
        R"({"creatures": [{"name": "no moniker"}]})",
        R"({"creatures": [{"moniker": "a"}, {"moniker": "a"}]})",
        R"({"creatures": [{"moniker": "a", "body": false, "chemicals": {"185": 1}}]})",
        R"({"creatures": [{"moniker": "a", "chemicals": {"256": 1}}]})",
        R"({"creatures": [{"moniker": "a", "events": [{"text": "no type"}]}]})",
        R"({"transport": {"bogus": 1}})",
        R"({"gameVariables": {"x": [1]}})",
        R"({"world": "中"})",
        R"({"creatures": [{"moniker": "a", "lifeState": 3}]})",
        R"({"creatures": [{"moniker": "a", "body": true, "events": [{"type": 3}, {"type": 5}]}]})",
        R"({"commandBudget": "many"})",
        // Ticks and ages the running clock could not add to without overflowing.
        R"({"creatures": [{"moniker": "a", "age": -1}]})",
        R"({"creatures": [{"moniker": "a", "age": -9223372036854775808}]})",
        R"({"creatures": [{"moniker": "a", "age": 9007199254740993}]})",
        R"({"clock": {"ticks": -1}})",
        R"({"clock": {"ticks": 9223372036854775807}})",
        // More agents than a world is made of, in one entry or several.
        R"({"agents": [{"count": 100000000}]})",
        R"({"agents": [{"count": 60000}, {"count": 40001}]})",
    };
    Engine engine;
    estest::Load(engine, R"({"world": "Kept", "gameVariables": {"v": 7}})");
    for (const char* json : bad)
    {
        std::string error;
        EXPECT_FALSE(engine.LoadScenarioText(json, error)) << json;
        EXPECT_FALSE(error.empty()) << json;
    }
    EXPECT_EQ(engine.Execute(std::string("outs wnam outv game \"v\"")).text, "Kept7");
}

TEST(Scenario, LargestTicksAgesAndAgentCountsLoad)
{
    Engine engine;
    estest::Load(engine, R"({"clock": {"ticks": 9007199254740992, "running": false},
        "agents": [{"count": 99999}],
        "creatures": [{"moniker": "a", "age": 9007199254740992}]})");
    EXPECT_EQ(engine.Execute(std::string("outv totl 0 0 0")).text, "100000");
}

TEST(Scenario, ValuesTransportAndAgents)
{
    Engine engine;
    estest::Load(engine, R"({
      "world": "Ship", "clock": {"running": false, "ticks": 500},
      "transport": {"capacity": 4096, "replyDelayMs": 20, "holdMutexAtStartMs": 10},
      "gameVariables": {"i": 3, "f": 0.5, "s": "Liëna"},
      "agents": [{"family": 2, "genus": 15, "species": 1000, "count": 3}]})");
    EXPECT_EQ(engine
                  .Execute(std::string(
                      "outv game \"i\" outv game \"f\" outs game \"s\" outv totl 2 15 1000 "
                      "outv zvsim time"))
                  .text,
              "30.500000Li\xEBna"
              "3500");
    enginesim::ScenarioSettings s = engine.LastSettings();
    EXPECT_EQ(s.capacity, 4096u);
    EXPECT_TRUE(s.hasFaults);
    EXPECT_EQ(s.faults.replyDelayMs, 20);
    EXPECT_EQ(s.holdMutexAtStartMs, 10);
}

TEST(Scenario, DemoWorldLoads)
{
    Engine engine;
    // The demo's clock runs; a clock of the test's own keeps the ages still.
    engine.WithWorld([](enginesim::World& w)
                     { w.UseTimeSource(std::make_shared<enginesim::SteppedClock>()); });
    std::string error;
    ASSERT_TRUE(engine.LoadScenarioFile(DEMO_WORLD_PATH, error)) << error;
    // The living window's demo: an assimilated world, drones with ages, one of them infected.
    EXPECT_EQ(engine.Execute(std::string(zv::caos::kMarkQuery)).text, "1");
    enginesim::Reply r = engine.Execute(estest::kDroneQuery);
    ASSERT_FALSE(r.error) << r.text;
    EXPECT_EQ(r.text.rfind("Idrel Vantor;144000;72000;3:4;001-zorv-", 0), 0u) << r.text;
    EXPECT_NE(r.text.find("Zorvani Demo Ship;3;2;"), std::string::npos) << r.text;
    EXPECT_EQ(engine.Execute(zv::caos::VirusTest("002-zorv-a1b2c-d3e4f-a5b6c-d7e8f")).text, "1");
}

TEST(Control, LoadAnotherWorldFromAFileOrText)
{
    zvtest::TempDir dir;
    // With "/" between its folders: a "\\" in a CAOS string starts an escape.
    const std::string path = (dir.path() / "w.json").generic_string();
    std::ofstream(path) << R"({"world": "From File", "creatures": [{"moniker": "m"}]})";
    Engine engine;
    EXPECT_EQ(engine.Execute("zvsim load \"" + path + "\" outs wnam outv ooww \"m\"").text,
              "From File3");
    EXPECT_EQ(
        engine.Execute(std::string("zvsim json \"{\\\"world\\\": \\\"Inline\\\"}\" outs wnam"))
            .text,
        "Inline");
    EXPECT_EQ(engine.Execute(std::string("zvsim wrld \"Named\" outs wnam outv ooww \"m\"")).text,
              "Named0");
    EXPECT_EQ(engine.Execute(std::string("zvsim strt outs wnam")).text, "Startup");
    enginesim::Reply r = engine.Execute(std::string("zvsim load \"/nonexistent/x.json\""));
    EXPECT_TRUE(r.error);
    EXPECT_NE(r.text.find("Scenario not loaded"), std::string::npos);
}

// "zvsim load" comes from any client that can reach the stand-in: it reads
// only a regular file of at most 16 MiB, and every file it cannot load gets
// the same answer, so that a client learns nothing of what exists there.
TEST(Control, LoadTakesOnlyARegularFileOfAtMost16MiB)
{
    zvtest::TempDir dir;
    const auto at = [&](const char* name) { return (dir.path() / name).generic_string(); };
    std::filesystem::create_directory(dir.path() / "folder");
    dir.Write("broken.json", "{\"world\": ");
    dir.Write("not-a-scenario.json", "[1, 2]");
    // Sparse: one byte beyond the bound costs no disk space.
    dir.Write("large.json", "");
    std::filesystem::resize_file(dir.path() / "large.json", enginesim::kMostScenarioBytes + 1);
    // Exactly the bound, and a scenario: taken.
    const std::string world = "{\"world\": \"Edge\"}";
    dir.Write("edge.json", world + std::string(enginesim::kMostScenarioBytes - world.size(), ' '));

    std::vector<std::string> refused = {at("missing.json"), at("folder"), at("broken.json"),
                                        at("not-a-scenario.json"), at("large.json")};
#ifndef _WIN32
    // Endless, or never opening (a pipe with no writer): neither is read at all.
    refused.push_back("/dev/zero");
    ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    refused.push_back(at("pipe"));
#endif
    Engine engine;
    estest::Load(engine, R"({"world": "Before"})");
    for (const std::string& path : refused)
    {
        SCOPED_TRACE(path);
        const enginesim::Reply r = engine.Execute("zvsim load \"" + path + "\"");
        EXPECT_TRUE(r.error);
        EXPECT_EQ(
            r.text.substr(0, r.text.find('\n')),
            "Scenario not loaded: \"" + path +
                "\" is not a scenario file the stand-in can load in \"zvsim load\" at word 1");
        EXPECT_EQ(engine.Execute(std::string("outs wnam")).text, "Before");
    }
    EXPECT_EQ(engine.Execute("zvsim load \"" + at("edge.json") + "\" outs wnam").text, "Edge");
}

TEST(Control, CreaturesChangedWhileRunning)
{
    Engine engine;
    estest::Load(engine, R"({"world": "Ship", "clock": {"running": false}})");
    EXPECT_FALSE(engine
                     .Execute(std::string("zvsim crea \"m\" \"Name\" 2400 zvsim chem \"m\" 185 1.0 "
                                          "zvsim evnt \"m\" 332 \"1200\" zvsim tick 100"))
                     .error);
    EXPECT_EQ(
        engine
            .Execute(std::string("targ mtoc \"m\" outv tage outs \" \" outv chem 185 outs \" \" "
                                 "outs hist utxt \"m\" 1"))
            .text,
        "2500 1.000000 1200");
    EXPECT_TRUE(engine.Execute(std::string("zvsim crea \"m\" \"again\" 0")).error);
    engine.Execute(std::string("zvsim expo \"m\""));
    EXPECT_EQ(engine
                  .Execute(std::string(
                      "outv ooww \"m\" seta va00 mtoc \"m\" doif va00 eq null outs \"-\" endi"))
                  .text,
              "4-");
    EXPECT_TRUE(engine.Execute(std::string("zvsim chem \"m\" 185 0")).error);
    EXPECT_TRUE(engine.Execute(std::string("zvsim evnt \"x\" 1 \"\"")).error);
    // The library side: the same change without a request.
    engine.WithWorld([](enginesim::World& w) { w.AddCreature("lib", "Lib", true, 7); });
    EXPECT_EQ(engine.Execute(std::string("targ mtoc \"lib\" outv tage")).text, "7");
}

TEST(Control, CommandTableDescribesEveryCommand)
{
    std::string table = Engine::CommandTableMarkdown();
    for (const char* word :
         {"`outs`", "`hist find`", "`new: simp`", "`zvsim fault`", "`mtoc`", "`gnam`"})
        EXPECT_NE(table.find(word), std::string::npos) << word;
}

// The README's table is this table, so what it says of the commands stays true.
TEST(Control, ReadmeShowsTheCommandTable)
{
    const std::string readme = zvtest::TempDir::Read(ENGINESIM_README_PATH);
    EXPECT_NE(readme.find(Engine::CommandTableMarkdown()), std::string::npos)
        << "engine-sim/README.md: paste Engine::CommandTableMarkdown() again";
}

} // namespace
