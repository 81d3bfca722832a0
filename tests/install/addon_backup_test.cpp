// Nothing of the player's is lost: a game file the add-on replaces is kept in the
// client folder's backup/ first, and the add-on's removal gives the game folder
// back as it was.
#include "install/addon_backup.h"
#include "install/addon_removal.h"
#include "install/backup_manifest.h"
#include "install/file_installer.h"
#include "platform/sha256.h"
#include "support/install_support.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{

using zvtest::CapturedLog;
using zvtest::ImageOf;
using zvtest::ListData;
using zvtest::ListImage;
using zvtest::ListScript;
using zvtest::ScriptedPrompts;
using zvtest::TreeImage;

class AddonBackupTest : public ::testing::Test, public zvtest::InstallFixture
{
  protected:
    using InstallFixture::Game;

    // A game that has its own files under three of the add-on's names, and one the
    // add-on does not touch; the add-on brings one name of its own and a script.
    AddonBackupTest()
    {
        m_dir.Write("game/Catalogue/a.catalogue", "the game's catalogue");
        m_dir.Write("game/Images/pic.c16", "the game's picture");
        m_dir.Write("game/Sounds/song.wav", "the game's song");
        m_dir.Write("game/Sounds/other.wav", "not the add-on's");
        AddSource("A.catalogue", "the add-on's catalogue", 1000);
        AddSource("pic.c16", "the add-on's picture", 1001);
        AddSource("song.wav", "the add-on's song", 1002);
        AddSource("new.blk", "the add-on's background", 1003);
        AddSource("drones.cos", "scrp", 1004);
    }

    TreeImage GameImage() const { return ImageOf(m_dir.path() / "game"); }
    bool InBackup() const { return std::filesystem::exists(Client("backup")); }

    // What the start does when the player agrees.
    bool Install(wxArrayString* failedOut = nullptr)
    {
        FileInstaller installer(m_prompts);
        installer.Scan();
        EXPECT_TRUE(installer.m_filesChanged);
        wxArrayString failed;
        bool installed = installer.InstallFiles(failed);
        installer.SyncScriptSection();
        if (failedOut)
            *failedOut = failed;
        return installed;
    }

    RemovalOutcome Remove(int answer = wxID_YES)
    {
        m_prompts.messages.clear();
        m_prompts.answers = {answer};
        return RemoveAddon(m_prompts, [this]() { return m_gameRuns; });
    }

    std::vector<backup::Record> Manifest() const
    {
        std::vector<backup::Record> records;
        EXPECT_TRUE(AddonBackup::LoadManifest(records));
        return records;
    }

    const backup::Record* RecordOf(const std::vector<backup::Record>& records,
                                   const std::string& gameRelative) const
    {
        std::string path = Game(gameRelative).string();
        auto found = std::find_if(records.begin(), records.end(),
                                  [&](const backup::Record& r) { return r.gamePath == path; });
        return found == records.end() ? nullptr : &*found;
    }

    bool Logged(const std::string& line) const
    {
        return std::find(m_log.lines.begin(), m_log.lines.end(), wxString(line)) !=
               m_log.lines.end();
    }

    // The box the removal ended with.
    wxString LastText() const
    {
        return m_prompts.messages.empty() ? wxString() : m_prompts.messages.back().text;
    }

    ScriptedPrompts m_prompts;
    CapturedLog m_log;
    bool m_gameRuns = false;
};

TEST_F(AddonBackupTest, InstallKeepsAndRecordsEveryOriginalThenRemovalGivesTheGameBack)
{
    const TreeImage before = GameImage();
    ASSERT_TRUE(Install());

    EXPECT_EQ(zvtest::TempDir::Read(Game("Images/pic.c16")), "the add-on's picture");
    const std::vector<backup::Record> records = Manifest();
    ASSERT_EQ(records.size(), 4u);
    struct Kept
    {
        const char* game;
        const char* copy;
        std::string original;
        std::string installed;
    };
    const Kept kept[] = {
        {"Catalogue/a.catalogue", "Catalogue/a.catalogue", "the game's catalogue",
         "the add-on's catalogue"},
        {"Images/pic.c16", "Images/pic.c16", "the game's picture", "the add-on's picture"},
        {"Sounds/song.wav", "Sounds/song.wav", "the game's song", "the add-on's song"},
    };
    for (const Kept& k : kept)
    {
        const backup::Record* r = RecordOf(records, k.game);
        ASSERT_NE(r, nullptr) << k.game;
        EXPECT_EQ(r->copy, k.copy);
        EXPECT_EQ(r->size, k.original.size());
        EXPECT_EQ(r->originalSha, zv::Sha256Hex(k.original));
        EXPECT_EQ(r->installedSha, zv::Sha256Hex(k.installed));
        EXPECT_EQ(zvtest::TempDir::Read(Client("backup/" + std::string(k.copy))), k.original);
        // The copying line first, then the kept copy's.
        auto at = std::find_if(m_log.lines.begin(), m_log.lines.end(),
                               [&](const wxString& l)
                               { return l.EndsWith(Game(k.game).string() + " ...successful"); });
        ASSERT_NE(at, m_log.lines.end()) << k.game;
        ASSERT_NE(at + 1, m_log.lines.end());
        EXPECT_EQ(*(at + 1), "Kept the original of " + Game(k.game).string() + " in backup");
    }
    const backup::Record* fresh = RecordOf(records, "Backgrounds/new.blk");
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->Kept());
    EXPECT_EQ(fresh->installedSha, zv::Sha256Hex("the add-on's background"));

    EXPECT_EQ(Remove(), RemovalOutcome::Removed);
    EXPECT_EQ(GameImage(), before);
    EXPECT_FALSE(ListExists());
    EXPECT_FALSE(InBackup());
    EXPECT_TRUE(LastText().Contains("1 files deleted, 3 originals put back")) << LastText();
    EXPECT_TRUE(Logged("Deleted " + Game("Backgrounds/new.blk").string()));
    EXPECT_TRUE(Logged("Put back the original of " + Game("Images/pic.c16").string()));
}

// A batch large enough to be hashed side by side records each file as its own:
// every original with its own bytes, every add-on file with its own.
TEST_F(AddonBackupTest, AManyFileBatchRecordsEveryFileAsItsOwn)
{
    for (int i = 0; i < 150; ++i)
    {
        const std::string name = "many" + std::to_string(i) + ".c16";
        if (i % 3 == 0)
            m_dir.Write("game/Images/" + name, "the game's " + std::to_string(i));
        AddSource(name, "the add-on's " + std::to_string(i), 2000 + i);
    }
    const TreeImage before = GameImage();
    ASSERT_TRUE(Install());

    const std::vector<backup::Record> records = Manifest();
    for (int i = 0; i < 150; ++i)
    {
        const std::string name = "many" + std::to_string(i) + ".c16";
        const backup::Record* r = RecordOf(records, "Images/" + name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(r->installedSha, zv::Sha256Hex("the add-on's " + std::to_string(i))) << name;
        EXPECT_EQ(r->Kept(), i % 3 == 0) << name;
        if (i % 3 == 0)
        {
            EXPECT_EQ(r->originalSha, zv::Sha256Hex("the game's " + std::to_string(i))) << name;
        }
    }
    EXPECT_EQ(Remove(), RemovalOutcome::Removed);
    EXPECT_EQ(GameImage(), before);
}

#ifndef _WIN32
// Two of the add-on's names that differ only in case (a source folder on a file
// system that tells them apart) replace one game file: the second is settled after
// the first has kept the original, which is recorded once.
TEST_F(AddonBackupTest, AGameFileThatTwoNamesReplaceIsKeptOnce)
{
    AddSource("Pic.c16", "the add-on's other picture", 1005);
    ASSERT_TRUE(Install());

    EXPECT_EQ(zvtest::TempDir::Read(Client("backup/Images/pic.c16")), "the game's picture");
    const std::vector<backup::Record> records = Manifest();
    const std::string path = Game("Images/pic.c16").string();
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [&](const backup::Record& r) { return r.gamePath == path; }),
              1);
    const backup::Record* pic = RecordOf(records, "Images/pic.c16");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->originalSha, zv::Sha256Hex("the game's picture"));
}
#endif

TEST_F(AddonBackupTest, AFileThePlayerChangedAfterInstallationStaysAndIsNamed)
{
    TreeImage expected = GameImage();
    ASSERT_TRUE(Install());
    m_dir.Write("game/Images/pic.c16", "the player's picture");
    expected["Images/pic.c16"] = "the player's picture";

    EXPECT_EQ(Remove(), RemovalOutcome::Removed);
    EXPECT_EQ(GameImage(), expected);
    ASSERT_EQ(m_prompts.messages.size(), 2u);
    EXPECT_TRUE(m_prompts.messages[0].text.Contains("1 files changed since they were installed"))
        << m_prompts.messages[0].text;
    EXPECT_TRUE(LastText().Contains("stay as they are:\n  " + Game("Images/pic.c16").string()))
        << LastText();
}

TEST_F(AddonBackupTest, AnUpdateKeepsAPlayersChangeButNotTheAddonsOwnFile)
{
    ASSERT_TRUE(Install());
    // The player (or another add-on) changes one of the add-on's files; then a new
    // version of the add-on changes both of them.
    m_dir.Write("game/Sounds/song.wav", "another add-on's song");
    AddSource("pic.c16", "the add-on's second picture", 2001);
    AddSource("song.wav", "the add-on's second song", 2002);
    m_log.lines.clear();
    ASSERT_TRUE(Install());

    EXPECT_FALSE(Logged("Kept the original of " + Game("Images/pic.c16").string() + " in backup"));
    EXPECT_TRUE(Logged("Kept the original of " + Game("Sounds/song.wav").string() + " in backup"));
    const std::vector<backup::Record> records = Manifest();
    const backup::Record* pic = RecordOf(records, "Images/pic.c16");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->originalSha, zv::Sha256Hex("the game's picture"));
    EXPECT_EQ(pic->installedSha, zv::Sha256Hex("the add-on's second picture"));

    // Each file goes back to what it held before the add-on last replaced it.
    EXPECT_EQ(Remove(), RemovalOutcome::Removed);
    EXPECT_EQ(zvtest::TempDir::Read(Game("Images/pic.c16")), "the game's picture");
    EXPECT_EQ(zvtest::TempDir::Read(Game("Sounds/song.wav")), "another add-on's song");
}

TEST_F(AddonBackupTest, AnOriginalThatCannotBeKeptIsNotOverwrittenAndFails)
{
    // A file where the pictures' backup folder would go.
    m_dir.Write("client/backup/Images", "in the way");
    wxArrayString failed;
    EXPECT_FALSE(Install(&failed));

    EXPECT_EQ(failed, wxArrayString(1, wxString("pic.c16")));
    EXPECT_EQ(zvtest::TempDir::Read(Game("Images/pic.c16")), "the game's picture");
    EXPECT_TRUE(Logged(Client("files/pic.c16").string() + " ---> " +
                       Game("Images/pic.c16").string() + " ...failed"));
    // The others went in, each with its original kept.
    EXPECT_EQ(zvtest::TempDir::Read(Game("Sounds/song.wav")), "the add-on's song");
    EXPECT_EQ(zvtest::TempDir::Read(Client("backup/Sounds/song.wav")), "the game's song");
}

TEST_F(AddonBackupTest, ADamagedManifestStopsBothInstallAndRemoval)
{
    ASSERT_TRUE(Install());
    const std::string manifest = zvtest::TempDir::Read(Client("backup/manifest"));
    m_dir.Write("client/backup/manifest", manifest.substr(0, manifest.size() / 2));
    AddSource("pic.c16", "the add-on's second picture", 2001);
    const TreeImage installed = GameImage();

    wxArrayString failed;
    EXPECT_FALSE(Install(&failed));
    EXPECT_EQ(failed, wxArrayString(1, wxString("pic.c16")));
    EXPECT_EQ(Remove(), RemovalOutcome::Unfinished);
    EXPECT_EQ(GameImage(), installed);
    EXPECT_TRUE(ListExists());
    EXPECT_TRUE(LastText().StartsWith("The backup's manifest is damaged")) << LastText();
}

// A list written before there was a backup: its files are known by their sources.
TEST_F(AddonBackupTest, FilesListedWithoutARecordGoOnlyWhileTheyAreTheListedVersion)
{
    m_dir.Write("game/Images/pic.c16", "the add-on's picture");
    m_dir.Write("game/Sounds/song.wav", "the player's song");
    WriteList(ListImage({{"pic.c16", 1001}, {"song.wav", 1002}}, {{"drones.cos", 1004, {}}}));

    EXPECT_EQ(Remove(), RemovalOutcome::Removed);
    EXPECT_FALSE(std::filesystem::exists(Game("Images/pic.c16")));
    EXPECT_EQ(zvtest::TempDir::Read(Game("Sounds/song.wav")), "the player's song");
    EXPECT_FALSE(ListExists());
}

struct Refusal
{
    const char* name;
    void (*setUp)(AddonBackupTest& test, bool& gameRuns);
    int answer;
    RemovalOutcome outcome;
    const char* caption;
    const char* text; // the box's text starts with it
};

void PrintTo(const Refusal& r, std::ostream* out)
{
    *out << r.name;
}

class RemovalRefusal : public AddonBackupTest, public ::testing::WithParamInterface<Refusal>
{
  public:
    void ListWorlds()
    {
        WriteList(
            ListImage({{"a.catalogue", 1000}}, {{"drones.cos", 1004, {"ship one", "ship two"}},
                                                {"virus.cos", 9, {"Ship One", "cube"}}}));
    }
};

const Refusal kRefusals[] = {
    {"WorldStillListed",
     [](AddonBackupTest& t, bool&) { static_cast<RemovalRefusal&>(t).ListWorlds(); }, wxID_YES,
     RemovalOutcome::WorldsHoldIt, "Remove the Zorvani",
     "Clean sweep these worlds first: ship one, ship two, cube"},
    {"GameRunning", [](AddonBackupTest&, bool& gameRuns) { gameRuns = true; }, wxID_YES,
     RemovalOutcome::GameRunning, "DS running?",
     "It seems that there is an instance of DS running.\nThe Zorvani will not be removed"},
    {"PlayerSaysNo", [](AddonBackupTest&, bool&) {}, wxID_NO, RemovalOutcome::Declined,
     "Remove the Zorvani", "This takes the Zorvani out of Docking Station:\n- 1 files"},
};

TEST_P(RemovalRefusal, ChangesNothing)
{
    ASSERT_TRUE(Install());
    GetParam().setUp(*this, m_gameRuns);
    const TreeImage game = GameImage();
    const TreeImage client = ImageOf(m_dir.path() / "client");

    EXPECT_EQ(Remove(GetParam().answer), GetParam().outcome);
    ASSERT_FALSE(m_prompts.messages.empty());
    EXPECT_EQ(m_prompts.messages.back().caption, GetParam().caption);
    EXPECT_TRUE(m_prompts.messages.back().text.StartsWith(GetParam().text))
        << m_prompts.messages.back().text;
    EXPECT_EQ(GameImage(), game);
    EXPECT_EQ(ImageOf(m_dir.path() / "client"), client);
}

std::string RefusalName(const ::testing::TestParamInfo<Refusal>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RemovalRefusal, ::testing::ValuesIn(kRefusals), RefusalName);

TEST(RemovalWithNothingInstalled, SaysSoAndAsksNothingElse)
{
    zvtest::InstallFixture fixture;
    ScriptedPrompts prompts;
    bool probed = false;
    EXPECT_EQ(RemoveAddon(prompts, [&]() { return probed = true; }),
              RemovalOutcome::NothingToRemove);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
              "The Zorvani are not installed in the game: there is nothing to remove.");
    EXPECT_FALSE(probed);
}

TEST(BackupManifest, NamesWithAnyBytesGoThroughAndDamageIsRefused)
{
    const std::string sha(64, 'a'), other(64, '0');
    std::vector<backup::Record> records = {
        {"Images/tab\tnew\nline%.c16", "/game/Images/tab\tnew\nline%.c16", 7, sha, other},
        {"", "/game/Backgrounds/x.blk", 0, "", sha},
    };
    const std::string text = backup::Encode(records);
    std::vector<backup::Record> back;
    ASSERT_TRUE(backup::Decode(text, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].copy, records[0].copy);
    EXPECT_EQ(back[0].gamePath, records[0].gamePath);
    EXPECT_EQ(back[0].size, 7u);
    EXPECT_FALSE(back[1].Kept());
    EXPECT_EQ(back[1].installedSha, sha);

    // Every cut but the whole text is refused, so is a digest that is not one.
    for (size_t cut = 0; cut < text.size(); ++cut)
        EXPECT_FALSE(backup::Decode(text.substr(0, cut), back)) << "cut at " << cut;
    std::string forged = text;
    forged.replace(forged.find(other), 1, "g");
    EXPECT_FALSE(backup::Decode(forged, back));
}

TEST(Sha256, KnownDigestsOfBytesAndFiles)
{
    EXPECT_EQ(zv::Sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(zv::Sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Longer than one read of a file.
    zvtest::TempDir dir;
    std::filesystem::path file = dir.Write("million", std::string(1000000 * 2, 'a'));
    std::string hex;
    unsigned long long size = 0;
    ASSERT_TRUE(zv::FileSha256(wxString(file.string()), hex, size));
    EXPECT_EQ(size, 2000000u);
    EXPECT_EQ(hex, zv::Sha256Hex(std::string(2000000, 'a')));
    std::filesystem::path million = dir.Write("a", std::string(1000000, 'a'));
    ASSERT_TRUE(zv::FileSha256(wxString(million.string()), hex, size));
    EXPECT_EQ(hex, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_FALSE(zv::FileSha256(wxString((dir.path() / "none").string()), hex, size));
}

} // namespace
