// Assimilate, Clean sweep and Update against the engine stand-in as the running
// game: what reaches the engine, what it holds afterwards, what is logged and what
// the file list records, over real COS files in a client folder.
#include "enginesim/engine.h"
#include "enginesim/server.h"
#include "game/caos_texts.h"
#include "game/game_link.h"
#include "install/file_installer.h"
#include "platform/text_bytes.h"
#include "support/install_support.h"
#include "support/ipc_namespace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using zvtest::ListData;
using zvtest::ListImage;
using zvtest::ListScript;

const std::string kAssimilatedMark{zv::caos::kAssimilatedMark};
const std::string kClearedMark{zv::caos::kClearedMark};
const std::string kWorldName{zv::caos::kWorldName};

// One request as the engine received it, and its answer.
struct Exchange
{
    bool scriptForm;
    std::string text;
    std::string reply;
    bool error;
};

class WorldOperationsTest : public ::testing::Test, public zvtest::InstallFixture
{
  protected:
    void SetUp() override
    {
        zvtest::UseOwnIpcNamespace();
        m_server = std::make_unique<enginesim::Server>(kGameName, 1u << 20);
        ASSERT_TRUE(m_server->Open());
        m_server->Start(
            [this](const enginesim::Request& r)
            {
                enginesim::Reply reply = m_engine.Execute(r);
                std::lock_guard<std::mutex> lock(m_lock);
                m_exchanges.push_back({r.scriptForm, r.text, reply.text, reply.error});
                return reply;
            });
    }
    void TearDown() override { StopEngine(); }

    // An engine in this process never dies, and the link waits for one that lives:
    // the link is closed as a dead engine would leave it.
    void StopEngine()
    {
        m_link.GetConnection()->Disconnect();
        m_server->Close();
    }

    // Runs CAOS on the engine past the client (control commands too): not recorded.
    std::string Caos(const std::string& text) { return m_engine.Execute(text).text; }
    void World(const std::string& name) { Caos("zvsim wrld \"" + name + "\""); }

    std::vector<Exchange> Exchanges()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_exchanges;
    }
    // The texts the engine received, each marked "S:" (script form) or "C:".
    std::vector<std::string> Requests()
    {
        std::vector<std::string> out;
        for (const Exchange& e : Exchanges())
            out.push_back((e.scriptForm ? "S:" : "C:") + e.text);
        return out;
    }
    // The installed scripts, each as "f g s e" and its stored body.
    std::vector<std::string> Installed()
    {
        std::vector<std::string> out;
        std::istringstream lines(Caos("zvsim scrl"));
        for (std::string key; std::getline(lines, key);)
            out.push_back(key + "|" + Caos("outs zvsim body " + key));
        return out;
    }
    std::vector<std::string> Logged() const
    {
        std::vector<std::string> out;
        for (const wxString& line : m_log.lines)
            out.push_back(zv::ToBytes(line));
        return out;
    }
    std::string Mark() { return Caos("outv game \"zorvani_assimilated\""); }

    // Script files with one stamp each and a list that holds them with these worlds.
    struct Cos
    {
        std::string name;
        std::string text;
        std::vector<std::string> worlds;
    };
    void Files(const std::vector<Cos>& files)
    {
        std::vector<ListScript> scripts;
        for (const Cos& f : files)
            AddSource(f.name, f.text, 3000);
        for (const std::string& name : Listing())
            for (const Cos& f : files)
                if (f.name == name)
                    scripts.push_back({f.name, 3000, f.worlds});
        WriteList(ListImage({}, scripts));
        m_installer.Scan();
        ASSERT_FALSE(m_installer.m_filesChanged);
    }
    // The list as it should be: every script file with the given worlds.
    std::string ListWith(const std::vector<std::vector<std::string>>& worlds)
    {
        std::vector<ListScript> scripts;
        for (size_t i = 0; i < m_installer.m_scriptFiles.size(); ++i)
            scripts.push_back({m_installer.m_scriptFiles[i].ToStdString(), 3000, worlds.at(i)});
        return ListImage({}, scripts);
    }

    enginesim::Engine m_engine;
    std::unique_ptr<enginesim::Server> m_server;
    std::mutex m_lock;
    std::vector<Exchange> m_exchanges;
    zvtest::ScriptedPrompts m_prompts;
    zvtest::CapturedLog m_log;
    FileInstaller m_installer{m_prompts};
    GameLink m_link;
};

// The demo add-on, data files and all, as a first installation leaves it.
TEST_F(WorldOperationsTest, AssimilatesTheDemoAddOn)
{
    std::vector<ListData> data;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DEMO_ADDON_PATH))
        names.push_back(entry.path().filename().string());
    for (const std::string& name : names)
        AddSource(name, zvtest::TempDir::Read(std::filesystem::path(DEMO_ADDON_PATH) / name), 3000);
    std::vector<ListScript> scripts;
    for (const std::string& name : Listing())
        if (name.find(".cos") != std::string::npos)
            scripts.push_back({name, 3000, {}});
        else
            data.push_back({name, 3000});
    ASSERT_EQ(scripts.size(), 2u);
    WriteList(ListImage(data, scripts));
    m_installer.Scan();
    World("Zorvani Test Ship");
    ASSERT_EQ(Mark(), "0");

    ASSERT_TRUE(m_link.Assimilate(m_installer));

    // The world's name, one request per event script, the mark, the install text.
    const std::vector<Exchange> sent = Exchanges();
    ASSERT_EQ(sent.size(), 1 + 3 + 2u);
    EXPECT_EQ(sent[0].text, kWorldName);
    std::vector<std::string> expected;
    for (size_t i = 1; i <= 3; ++i)
    {
        EXPECT_TRUE(sent[i].scriptForm);
        EXPECT_EQ(sent[i].reply, "OK");
        const size_t lineEnd = sent[i].text.find('\n');
        ASSERT_NE(lineEnd, std::string::npos) << sent[i].text;
        std::string key = sent[i].text.substr(5, lineEnd - 5);
        expected.push_back(key + "|" + sent[i].text.substr(lineEnd + 1));
    }
    EXPECT_EQ(sent[4].text, kAssimilatedMark);
    EXPECT_FALSE(sent[5].scriptForm);
    EXPECT_EQ(sent[5].reply, "");
    // What the engine holds is what was sent, body for body.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> installed = Installed();
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(installed, expected);

    EXPECT_EQ(Mark(), "1");
    // Both install parts ran: the beacon was made and counted, the drone scripts noted.
    EXPECT_EQ(Caos("outv game \"zorvani_beacons\""), "1");
    EXPECT_EQ(Caos("outv totl 2 13 31001"), "1");
    EXPECT_EQ(Caos("outv game \"zorvani_drone_scripts\""), "1");

    for (ListScript& s : scripts)
        s.worlds = {"zorvani test ship"};
    EXPECT_EQ(ReadList(), ListImage(data, scripts));
    EXPECT_TRUE(m_prompts.messages.empty());
    EXPECT_TRUE(m_log.lines.empty());
}

// One COS file assimilated into a fresh world: what the engine gets and keeps.
struct AssimilateCase
{
    const char* label;
    std::string cos;
    bool result;
    std::vector<std::string> requests; // after the world's name
    std::vector<std::string> installed;
    const char* mark;
    // The log line after the engine's report that names the refused request's
    // place; none when nothing is reported.
    const char* failedRequest;
};

void PrintTo(const AssimilateCase& c, std::ostream* os)
{
    *os << c.label;
}

class Assimilate : public WorldOperationsTest, public ::testing::WithParamInterface<AssimilateCase>
{
};

TEST_P(Assimilate, SendsEachRequestAndJudgesItsReply)
{
    const AssimilateCase& c = GetParam();
    Files({{"x.cos", c.cos, {}}});
    World("Cube Ship");

    EXPECT_EQ(m_link.Assimilate(m_installer), c.result);
    std::vector<std::string> requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "C:" + kWorldName);
    requests.erase(requests.begin());
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(Installed(), c.installed);
    EXPECT_EQ(Mark(), c.mark);

    if (c.failedRequest)
        EXPECT_EQ(Logged(), (std::vector<std::string>{"DS engine says: " + Exchanges().back().reply,
                                                      c.failedRequest}));
    else
        EXPECT_TRUE(m_log.lines.empty());
    // Only a whole success is recorded.
    EXPECT_EQ(ReadList(), c.result ? ListWith({{"cube ship"}}) : ListWith({{}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Assimilate,
    ::testing::Values(
        // Header, blank, one-word body, blank, "endm"; a blank between the scripts.
        AssimilateCase{
            "TwoEventScriptsAreTwoRequests",
            "scrp 1 2 3 4 stop endm scrp 1 2 3 5 stop endm",
            true,
            {"S:scrp 1 2 3 4\n stop ", "S:scrp 1 2 3 5\n stop ", "C:" + kAssimilatedMark, "C: "},
            {"1 2 3 4| stop ", "1 2 3 5| stop "},
            "1",
            nullptr},
        // Without its line break the header runs into the body, and the engine
        // refuses it: nothing after the refusal reaches the engine.
        AssimilateCase{"NegativeNumberInAHeaderIsRefused",
                       "outv 1 scrp 1 -2 3 4 stop endm",
                       false,
                       {"S:scrp 1 -2 3 4 stop "},
                       {},
                       "0",
                       "Failed request from x.cos:1 (19 bytes): scrp 1 -2 3 4 stop "},
        // The first script's text merges into the second's piece, which keeps only
        // its own header, now without a line break: an empty script goes in.
        AssimilateCase{"ScriptWithoutEndmMergesIntoTheNext",
                       "scrp 1 2 3 4 stop scrp 1 2 3 5 stop endm",
                       true,
                       {"S:scrp 1 2 3 5 stop ", "C:" + kAssimilatedMark, "C: "},
                       {"1 2 3 5|"},
                       "1",
                       nullptr},
        // What went in before the refusal stays: there is no rollback. The refused
        // script is named by the line its header is on, after CR LF line ends.
        AssimilateCase{"RefusedSecondScriptStopsBeforeTheMark",
                       "scrp 1 2 3 4 stop endm\r\n\r\nscrp 1 2 3 5 doif 1 eq 1 endm",
                       false,
                       {"S:scrp 1 2 3 4\n stop ", "S:scrp 1 2 3 5\n doif 1 eq 1 "},
                       {"1 2 3 4| stop "},
                       "0",
                       "Failed request from x.cos:3 (26 bytes): scrp 1 2 3 5\\n doif 1 eq 1 "},
        // An install text that prints has failed, after the mark was set: the world
        // reads as assimilated but is in no world list.
        AssimilateCase{"InstallTextThatPrintsFailsAfterTheMark",
                       "outs \"done\" scrp 1 2 3 4 stop endm",
                       false,
                       {"S:scrp 1 2 3 4\n stop ", "C:" + kAssimilatedMark, "C:outs \"done\" "},
                       {"1 2 3 4| stop "},
                       "1",
                       "Failed request from x.cos:1 (12 bytes): outs \"done\" "}),
    [](const ::testing::TestParamInfo<AssimilateCase>& info)
    { return std::string(info.param.label); });

TEST_F(WorldOperationsTest, RefusalIsLoggedWithTheEnginesWholeReply)
{
    Files({{"x.cos", "scrp 1 2 3 4 doif 1 eq 1 endm", {}}});
    World("Cube Ship");
    EXPECT_FALSE(m_link.Assimilate(m_installer));
    const Exchange refused = Exchanges().back();
    ASSERT_TRUE(refused.error);
    // An error reply is a message and an excerpt, on two lines.
    ASSERT_NE(refused.reply.find('\n'), std::string::npos) << refused.reply;
    const std::vector<std::string> logged = Logged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "DS engine says: " + refused.reply);
}

TEST_F(WorldOperationsTest, NoWorldSendsNothingButTheQuestion)
{
    Files({{"x.cos", "outv 1 scrp 1 2 3 4 stop endm rscr outv 2", {}}});
    using Operation = bool (GameLink::*)(FileInstaller&);
    const std::pair<const char*, Operation> operations[] = {
        {"Assimilate", &GameLink::Assimilate},
        {"CleanSweep", &GameLink::CleanSweep},
        {"UpdateScripts", &GameLink::UpdateScripts}};
    const std::string before = ReadList();
    for (const auto& [name, operation] : operations)
    {
        SCOPED_TRACE(name);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_exchanges.clear();
        }
        // The start-up world in any case counts as none.
        World("STARTUP");
        EXPECT_FALSE((m_link.*operation)(m_installer));
        EXPECT_EQ(Requests(), (std::vector<std::string>{"C:" + kWorldName}));
    }
    // No engine at all.
    StopEngine();
    for (const auto& [name, operation] : operations)
        EXPECT_FALSE((m_link.*operation)(m_installer)) << name;
    EXPECT_TRUE(Installed().empty());
    EXPECT_TRUE(m_log.lines.empty());
    EXPECT_EQ(ReadList(), before);
    EXPECT_TRUE(m_installer.m_worldLists[0].empty());
}

TEST_F(WorldOperationsTest, CleanSweepRunsEveryRemovePartAndClearsTheMarkTwice)
{
    // One file holds this world, the other was never injected into it.
    Files({{"a.cos", "scrp 1 2 3 4 stop endm rscr setv game \"ra\" 1", {"cube ship", "other ship"}},
           {"b.cos", "scrp 1 2 3 5 stop endm rscr setv game \"rb\" 1", {"other ship"}}});
    World("Cube Ship");
    Caos("setv game \"zorvani_assimilated\" 1");

    ASSERT_TRUE(m_link.CleanSweep(m_installer));
    std::string removal;
    for (const wxString& name : m_installer.m_scriptFiles)
        removal += name == "a.cos" ? " setv game \"ra\" 1 " : " setv game \"rb\" 1 ";
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"C:" + kWorldName, "C:" + removal + kClearedMark,
                                        "C:" + kClearedMark}));
    EXPECT_EQ(Caos("outv game \"ra\""), "1");
    EXPECT_EQ(Caos("outv game \"rb\""), "1");
    EXPECT_EQ(Mark(), "0");
    EXPECT_EQ(ReadList(), ListWith({{"other ship"}, {"other ship"}}));
}

TEST_F(WorldOperationsTest, CleanSweepStopsWhenTheRemovalTextPrints)
{
    Files({{"a.cos", "scrp 1 2 3 4 stop endm rscr outs \"left\"", {"cube ship"}}});
    World("Cube Ship");
    Caos("setv game \"zorvani_assimilated\" 1");
    const std::string before = ReadList();

    EXPECT_FALSE(m_link.CleanSweep(m_installer));
    EXPECT_EQ(Requests().size(), 2u) << "the mark is not cleared a second time";
    EXPECT_EQ(Logged(), (std::vector<std::string>{
                            "DS engine says: left",
                            "Failed request from a.cos:1 (48 bytes):  outs \"left\"  setv game "
                            "\"zorvani_assimilated\" 0 "}));
    EXPECT_EQ(ReadList(), before);
    EXPECT_EQ(m_installer.m_worldLists[0],
              wxArrayString(1, std::vector<wxString>{"cube ship"}.data()));
}

// Every file already holds the world: nothing is sent but two empty texts, and the
// list is still written (the names it stored in capitals come back lower-cased).
TEST_F(WorldOperationsTest, UpdateWithNothingNewSendsEmptyTextsAndRewritesTheList)
{
    Files({{"a.cos", "outv 1 scrp 1 2 3 4 stop endm rscr outv 2", {"CUBE SHIP"}},
           {"b.cos", "outv 3", {"Cube Ship", "Other"}}});
    World("Cube Ship");

    ASSERT_TRUE(m_link.UpdateScripts(m_installer));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"C:" + kWorldName, "C:", "C:"}));
    std::vector<std::vector<std::string>> worlds;
    for (const wxString& name : m_installer.m_scriptFiles)
        worlds.push_back(name == "a.cos" ? std::vector<std::string>{"cube ship"}
                                         : std::vector<std::string>{"cube ship", "other"});
    EXPECT_EQ(ReadList(), ListWith(worlds));
    EXPECT_EQ(Mark(), "0") << "Update sends no mark";
}

TEST_F(WorldOperationsTest, UpdateSendsTheFilesNotYetInTheWorldRemoveFirst)
{
    Files({{"old.cos", "outv 1 scrp 1 2 3 4 stop endm rscr outv 2", {"cube ship"}},
           {"new.cos", "setv game \"n\" 1 scrp 1 2 3 5 stop endm rscr setv game \"r\" 1", {}}});
    World("Cube Ship");

    ASSERT_TRUE(m_link.UpdateScripts(m_installer));
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"C:" + kWorldName, "C: setv game \"r\" 1 ",
                                        "S:scrp 1 2 3 5\n stop ", "C:setv game \"n\" 1 "}));
    EXPECT_EQ(Installed(), (std::vector<std::string>{"1 2 3 5| stop "}));
    EXPECT_EQ(ListWith({{"cube ship"}, {"cube ship"}}), ReadList());
}

TEST_F(WorldOperationsTest, UpdateStopsWhenTheRemoveTextIsRefused)
{
    Files({{"new.cos", "setv game \"n\" 1 scrp 1 2 3 5 stop endm rscr frob", {}}});
    World("Cube Ship");
    EXPECT_FALSE(m_link.UpdateScripts(m_installer));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"C:" + kWorldName, "C: frob "}));
    EXPECT_EQ(Logged(),
              (std::vector<std::string>{"DS engine says: " + Exchanges().back().reply,
                                        "Failed request from new.cos:1 (6 bytes):  frob "}));
    EXPECT_TRUE(m_installer.m_worldLists[0].empty());
}

// A world name that differs only in case from a recorded one is the same world.
TEST_F(WorldOperationsTest, WorldInOtherCaseIsTheRecordedOne)
{
    Files({{"a.cos", "setv va00 1 scrp 1 2 3 4 stop endm", {"cube ship"}}});
    World("CUBE Ship");
    ASSERT_TRUE(m_link.UpdateScripts(m_installer));
    EXPECT_EQ(Requests().size(), 3u);
    ASSERT_TRUE(m_link.Assimilate(m_installer));
    EXPECT_EQ(m_installer.m_worldLists[0],
              wxArrayString(1, std::vector<wxString>{"cube ship"}.data()));
    EXPECT_EQ(ReadList(), ListWith({{"cube ship"}}));
}

// The engine got everything; only the record could not be written.
TEST_F(WorldOperationsTest, WithoutAFileListTheWorldIsInButNotRecorded)
{
    Files({{"a.cos", "setv game \"i\" 1 scrp 1 2 3 4 stop endm", {}}});
    std::filesystem::remove(Client("filelist.hxl"));
    World("Cube Ship");

    EXPECT_FALSE(m_link.Assimilate(m_installer));
    EXPECT_EQ(Requests().size(), 4u);
    EXPECT_EQ(Caos("outv game \"i\""), "1");
    EXPECT_EQ(Mark(), "1");
    EXPECT_TRUE(m_prompts.messages.empty());
    EXPECT_TRUE(m_log.lines.empty());
    EXPECT_FALSE(ListExists());
    EXPECT_EQ(m_installer.m_worldLists[0],
              wxArrayString(1, std::vector<wxString>{"Cube Ship"}.data()));
}

// Names and replies are data: "%s", "%n" and bytes above 127 go through untouched.
TEST_F(WorldOperationsTest, NamesAndRepliesPassVerbatim)
{
    const std::string strange = "%s %n \xE9\x80\xFF";
    Files({{"a.cos", "scrp 1 2 3 4 stop endm", {}},
           {"b.cos", "outs \"" + strange + "\" scrp 1 2 3 5 stop endm", {}}});
    World("Ship " + strange);

    EXPECT_FALSE(m_link.Assimilate(m_installer));
    // Whichever file comes first, the install text's own text starts in b.cos.
    const std::string install = Exchanges().back().text;
    EXPECT_EQ(Logged(), (std::vector<std::string>{"DS engine says: " + strange,
                                                  "Failed request from b.cos:1 (" +
                                                      std::to_string(install.size()) +
                                                      " bytes): " + install}));

    // The same world recorded: its name reaches the list byte for byte, lower-cased.
    Caos("zvsim wrld \"Ship " + strange + "\"");
    Files({{"a.cos", "scrp 1 2 3 4 stop endm", {}}, {"b.cos", "scrp 1 2 3 5 stop endm", {}}});
    ASSERT_TRUE(m_link.Assimilate(m_installer));
    EXPECT_EQ(ReadList(), ListWith({{"ship " + strange}, {"ship " + strange}}));
}

} // namespace
