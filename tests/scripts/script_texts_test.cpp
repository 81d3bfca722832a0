// The request texts the installer builds from its script files, and the record of
// which worlds hold them, over real files in a client folder.
#include "game/caos_texts.h"
#include "install/file_installer.h"
#include "platform/text_bytes.h"
#include "support/install_support.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using zvtest::ListImage;
using zvtest::ListScript;

// One script file: its text and the three parts it is cut into.
struct CosFile
{
    std::string text;
    std::string install, event, remove;
};

// The second listed file has an empty install part, the third no event or remove part.
const CosFile kFiles[] = {
    {"outv 1 scrp 1 2 3 4 stop endm rscr outv 7", "outv 1", "scrp 1 2 3 4 stop endm", " outv 7"},
    {"scrp 1 2 3 5 stop endm rscr outv 8", "", "scrp 1 2 3 5 stop endm", " outv 8"},
    {"outv 3", "outv 3", "", ""},
};

class ScriptTextsTest : public ::testing::Test, public zvtest::InstallFixture
{
  protected:
    // Three script files and a list that holds them with the given world lists;
    // kFiles[i] is the i-th file of the folder listing.
    void Scanned(const std::vector<std::vector<std::string>>& worlds = {{}, {}, {}})
    {
        for (const char* name : {"a.cos", "b.cos", "c.cos"})
            AddSource(name, "", 3000);
        m_order = Listing();
        std::vector<ListScript> scripts;
        for (size_t i = 0; i < m_order.size(); ++i)
        {
            AddSource(m_order[i], kFiles[i].text, 3000);
            scripts.push_back({m_order[i], 3000, worlds[i]});
        }
        WriteList(ListImage({}, scripts));
        m_installer.Scan();
        ASSERT_EQ(m_installer.m_scriptFiles.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            ASSERT_EQ(m_installer.m_scriptFiles[i], m_order[i]);
    }

    // The named part of the chosen files, each followed by one blank.
    static std::string Joined(std::string CosFile::*part, const std::vector<int>& files)
    {
        std::string text;
        for (int i : files)
            text += kFiles[i].*part + " ";
        return text;
    }

    static std::string Bytes(const wxString& s) { return zv::ToBytes(s); }

    zvtest::ScriptedPrompts m_prompts;
    zvtest::CapturedLog m_log;
    FileInstaller m_installer{m_prompts};
    std::vector<std::string> m_order;
};

TEST_F(ScriptTextsTest, CollectScriptsTakesInstallAndEventPartsOfEveryFile)
{
    Scanned({{"cube ship"}, {"cube ship"}, {"cube ship"}});
    wxString install = "stale", event = "stale";
    m_installer.CollectScripts(install, event);
    // An empty part still brings its blank: the first part, two blanks, the third.
    EXPECT_EQ(Bytes(install), "outv 1  outv 3 ");
    EXPECT_EQ(Bytes(event), Joined(&CosFile::event, {0, 1, 2}));
}

TEST_F(ScriptTextsTest, FileThatCannotBeReadAddsNothing)
{
    Scanned();
    const std::filesystem::path gone = Client("files/" + m_order[1]);
    std::filesystem::remove(gone);
    wxString install, event, remove;
    m_installer.CollectScripts(install, event);
    EXPECT_EQ(Bytes(install), Joined(&CosFile::install, {0, 2}));
    EXPECT_EQ(Bytes(event), Joined(&CosFile::event, {0, 2}));
    EXPECT_EQ(Bytes(m_installer.BuildRemovalText()),
              Joined(&CosFile::remove, {0, 2}) + std::string(zv::caos::kClearedMark));
    m_installer.CollectNewScripts("cube ship", install, event, remove);
    EXPECT_EQ(Bytes(remove), Joined(&CosFile::remove, {0, 2}));
    // The only word the user gets is the file class's own error line.
    ASSERT_FALSE(m_log.lines.empty());
    EXPECT_NE(m_log.lines[0].Find(gone.string()), wxNOT_FOUND) << m_log.lines[0];
}

struct NewScriptsCase
{
    const char* label;
    std::vector<std::vector<std::string>> worlds; // per listed file
    const char* world;
    std::vector<int> chosen; // the files whose parts are sent
};

void PrintTo(const NewScriptsCase& c, std::ostream* os)
{
    *os << c.label;
}

class CollectNewScripts : public ScriptTextsTest,
                          public ::testing::WithParamInterface<NewScriptsCase>
{
};

TEST_P(CollectNewScripts, TakesTheFilesWhoseWorldListLacksTheWorld)
{
    const NewScriptsCase& c = GetParam();
    Scanned(c.worlds);
    wxString install = "stale", event = "stale", remove = "stale";
    m_installer.CollectNewScripts(c.world, install, event, remove);
    EXPECT_EQ(Bytes(install), Joined(&CosFile::install, c.chosen));
    EXPECT_EQ(Bytes(event), Joined(&CosFile::event, c.chosen));
    EXPECT_EQ(Bytes(remove), Joined(&CosFile::remove, c.chosen));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectNewScripts,
    ::testing::Values(
        NewScriptsCase{"NoWorldsTakesEveryFile", {{}, {}, {}}, "Cube Ship", {0, 1, 2}},
        // The list holds the name as the file list stores it: lower-cased.
        NewScriptsCase{
            "NameInOtherCaseCountsAsPresent", {{"cube ship"}, {}, {"other"}}, "CUBE Ship", {1, 2}},
        NewScriptsCase{"EveryFileHoldsTheWorld",
                       {{"a", "cube ship"}, {"cube ship"}, {"cube ship", "b"}},
                       "Cube Ship",
                       {}}),
    [](const ::testing::TestParamInfo<NewScriptsCase>& info)
    { return std::string(info.param.label); });

TEST_F(ScriptTextsTest, RemovalTextTakesEveryFileWhateverItsWorldsAndClearsTheMark)
{
    Scanned({{}, {"cube ship"}, {"other"}});
    EXPECT_EQ(Bytes(m_installer.BuildRemovalText()),
              " outv 7  outv 8   setv game \"zorvani_assimilated\" 0 ");
}

TEST_F(ScriptTextsTest, SplitEventScriptsCutsTheCollectedEventText)
{
    Scanned();
    wxString install, event;
    m_installer.CollectScripts(install, event);
    const wxArrayString requests = FileInstaller::SplitEventScripts(event);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Bytes(requests[0]), "scrp 1 2 3 4\n stop ");
    EXPECT_EQ(Bytes(requests[1]), "scrp 1 2 3 5\n stop ");
}

struct RecordCase
{
    const char* label;
    std::vector<std::vector<std::string>> before; // per listed file, as stored
    const char* world;
    bool add;
    std::vector<std::vector<std::string>> memory; // the world lists afterwards
    std::vector<std::vector<std::string>> stored; // and in the file list
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.label;
}

class RecordWorld : public ScriptTextsTest, public ::testing::WithParamInterface<RecordCase>
{
};

TEST_P(RecordWorld, ChangesEveryWorldListAndRewritesTheList)
{
    const RecordCase& c = GetParam();
    Scanned(c.before);
    // The data section goes over unchanged.
    AddSource("a.catalogue", "cat", 1000);
    std::vector<ListScript> before;
    for (size_t i = 0; i < 3; ++i)
        before.push_back({m_order[i], 3000, c.before[i]});
    WriteList(ListImage({{"a.catalogue", 1000}}, before));

    ASSERT_TRUE(m_installer.RecordWorld(c.world, c.add));
    std::vector<ListScript> after;
    for (size_t i = 0; i < 3; ++i)
    {
        std::vector<std::string> memory;
        for (const wxString& w : m_installer.m_worldLists[i])
            memory.push_back(Bytes(w));
        EXPECT_EQ(memory, c.memory[i]) << m_order[i];
        after.push_back({m_order[i], 3000, c.stored[i]});
    }
    EXPECT_EQ(ReadList(), ListImage({{"a.catalogue", 1000}}, after));
    EXPECT_FALSE(TempExists());
    EXPECT_TRUE(m_prompts.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordWorld,
    ::testing::Values(
        // In memory the name keeps the engine's case; the list holds it lower-cased.
        RecordCase{"AddToEveryFile",
                   {{}, {"old"}, {}},
                   "Cube Ship",
                   true,
                   {{"Cube Ship"}, {"old", "Cube Ship"}, {"Cube Ship"}},
                   {{"cube ship"}, {"old", "cube ship"}, {"cube ship"}}},
        RecordCase{"AddingAgainInOtherCaseKeepsOneEntry",
                   {{"cube ship"}, {}, {"cube ship"}},
                   "CUBE SHIP",
                   true,
                   {{"cube ship"}, {"CUBE SHIP"}, {"cube ship"}},
                   {{"cube ship"}, {"cube ship"}, {"cube ship"}}},
        RecordCase{"RemoveFromTheOneFileThatHoldsIt",
                   {{"a"}, {"b", "cube ship", "c"}, {}},
                   "Cube Ship",
                   false,
                   {{"a"}, {"b", "c"}, {}},
                   {{"a"}, {"b", "c"}, {}}},
        // A list from elsewhere may hold capitals: the rewrite stores them lower-cased.
        RecordCase{"RemovingAnAbsentWorldChangesNoList",
                   {{"A"}, {}, {"B"}},
                   "Cube Ship",
                   false,
                   {{"A"}, {}, {"B"}},
                   {{"a"}, {}, {"b"}}}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.label); });

// The world lists keep their new state whatever happens on the disk.
TEST_F(ScriptTextsTest, RecordWorldWithoutAListFailsSilently)
{
    Scanned();
    std::filesystem::remove(Client("filelist.hxl"));
    EXPECT_FALSE(m_installer.RecordWorld("Cube Ship", true));
    EXPECT_TRUE(m_prompts.messages.empty());
    EXPECT_FALSE(ListExists());
    EXPECT_FALSE(TempExists());
    for (const wxArrayString& worlds : m_installer.m_worldLists)
        EXPECT_EQ(worlds, wxArrayString(1, std::vector<wxString>{"Cube Ship"}.data()));
}

TEST_F(ScriptTextsTest, RecordWorldThatCannotWriteTheTemporaryListSaysSo)
{
    Scanned();
    const std::string before = ReadList();
    m_dir.Write("client/filelist.tmp/blocker", "x");
    EXPECT_FALSE(m_installer.RecordWorld("Cube Ship", true));
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].caption, "File error");
    EXPECT_EQ(m_prompts.messages[0].text.ToStdString(),
              "Could not create the tempfile:\n" + Client("filelist.tmp").string() +
                  "\nMake sure the directory:\n" + Client("").parent_path().string() +
                  "\nis not writeprotected.");
    EXPECT_EQ(m_prompts.messages[0].style, wxOK | wxICON_EXCLAMATION | wxCENTRE);
    EXPECT_EQ(ReadList(), before);
    EXPECT_EQ(m_installer.m_worldLists[1],
              wxArrayString(1, std::vector<wxString>{"Cube Ship"}.data()));
}

} // namespace
