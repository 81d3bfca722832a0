// A Linux client's start without the folders in its registry file: the game
// found in a Wine prefix, the client's own folder made in the data folder, the
// player asked only when nothing is found, and what was found kept in the file.
#include "fake_prefix.h"
#include "install/first_start.h"
#include "install/locate_game.h"
#include "support/install_support.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <wx/filefn.h>

namespace
{

namespace fs = std::filesystem;
using zvtest::GameKeyLines;
using zvtest::MakeGame;
using zvtest::MakePrefix;

// Each group line ends with its line break, so the tests append "Directory=..." right after it to
// build the text of a registry file.
const char kClientGroup[] = "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\n";
const char kGameGroup[] =
    "[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast]\n";

// Gives each test its own temporary folder with a shipped add-on in it, but no registry file, Wine
// prefix or game. A test adds what it needs, sets m_places and m_answer, then calls Complete() and
// looks at the values, the file's text, the questions and the notes.
class FirstStart : public ::testing::Test
{
  protected:
    FirstStart()
    {
        // Only the path is set. A test that wants a file there writes
        // "config/zorvani/registry.ini", which must stay the same path as this one.
        m_places.registryFile = (m_dir.path() / "config" / "zorvani" / "registry.ini").string();
        m_places.defaultClientDir = (m_dir.path() / "data" / "zorvani").string();
        m_places.shippedAddOn = (m_dir.path() / "share" / "files").string();
        m_dir.Write("share/files/a.cos", "* scripts");
        // A file in a subfolder, so that a copy of the top level alone would be noticed.
        m_dir.Write("share/files/sub/b.wav", "RIFF");
        // Must come after the Write of the same file, which would give it the current time again.
        fs::last_write_time(m_dir.path() / "share/files/a.cos", kShippedTime);
    }

    // The key as Wine writes it for kGameFolder: non-ASCII letters as \x escapes.
    static std::string WineEscapedKey(bool view32 = false)
    {
        // \xc3\xbc is the UTF-8 form of one letter, the u with two dots. The escape ends there
        // because the "r" after it is no hex digit; a letter from a to f in that place would be
        // taken into it.
        return GameKeyLines("C:\\Program Files\\Spiele f\xc3\xbcr Kinder\\Docking Station", view32);
    }

    // Runs the code under test with a question that answers from m_answer and records itself in
    // m_asked. Both m_places and m_answer must be set before the call. Notes are added to m_notes,
    // so a test that calls this twice clears them in between.
    std::unique_ptr<zv::RegistryFile> Complete()
    {
        return CompleteRegistryFile(
            m_places,
            [this](wxString& client, wxString& game)
            {
                // Recorded before the answer overwrites the two strings, so m_asked holds what the
                // player would have seen suggested. A cancelled question is recorded too.
                m_asked.push_back({client, game});
                // No answer set stands for a player who cancels: the strings are left as they
                // came.
                if (!m_answer)
                    return false;
                client = m_answer->first;
                game = m_answer->second;
                return true;
            },
            m_notes);
    }

    wxString Value(zv::RegistrySource& registry, const char* key)
    {
        wxString value;
        // The result of the query is not looked at; a failed one shows only in what the string
        // holds, and that starts empty.
        registry.QueryString(key, "Directory", value);
        return value;
    }
    std::string RegistryText() const
    {
        return zvtest::TempDir::Read(m_places.registryFile.ToStdString());
    }
    bool RegistryWritten() const { return fs::exists(std::string(m_places.registryFile)); }
    std::string Notes() const
    {
        // One note per line in UTF-8, the encoding of the u8string() paths the tests search for,
        // so a folder name with a non-ASCII letter is found whatever the locale.
        std::string all;
        for (const wxString& note : m_notes)
            all += std::string(note.utf8_str()) + "\n";
        return all;
    }

    // Worked out once for the whole program, so the time set in the constructor and the time a
    // test compares with are the same value. At 400 days back it cannot be mistaken for the time
    // of a fresh copy.
    static inline const fs::file_time_type kShippedTime =
        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    zvtest::TempDir m_dir;
    FirstStartPlaces m_places;
    // One entry per question, the suggested client folder first and the game folder second.
    std::vector<std::pair<wxString, wxString>> m_asked;
    // What the player types, in the same order; empty means the question is cancelled.
    std::optional<std::pair<wxString, wxString>> m_answer;
    std::vector<wxString> m_notes;
};

// The player's story: the Debian package installed, the game under Wine, no
// registry file. Nothing is asked, and the next start finds it all in the file.
TEST_F(FirstStart, GameInTheWinePrefixAndNoRegistryFile)
{
    const fs::path prefix = MakePrefix(m_dir, "wine", WineEscapedKey(true));
    const fs::path game =
        MakeGame(prefix, "Program Files/Spiele f\xc3\xbcr Kinder/Docking Station");
    // The first prefix is never created, so the search has to get past a path that does not exist
    // before it meets the game.
    m_places.winePrefixes = {(m_dir.path() / "unset").string(), prefix.string()};

    auto registry = Complete();

    EXPECT_TRUE(m_asked.empty());
    const wxString client = m_places.defaultClientDir;
    EXPECT_EQ(Value(*registry, zv::kClientKey), client);
    EXPECT_EQ(Value(*registry, kGameKey), wxString::FromUTF8(game.u8string()));
    // The client's folder is made, with the shipped add-on as its source folder,
    // the files' times kept for the file list.
    const fs::path files = m_dir.path() / "data" / "zorvani" / "files";
    EXPECT_EQ(zvtest::TempDir::Read(files / "a.cos"), "* scripts");
    EXPECT_EQ(zvtest::TempDir::Read(files / "sub" / "b.wav"), "RIFF");
    EXPECT_EQ(fs::last_write_time(files / "a.cos"), kShippedTime);
    // No half-made folder under this name may be left beside the finished one.
    EXPECT_FALSE(fs::exists(m_dir.path() / "data" / "zorvani" / "files.new"));

    // The next start reads the file alone: no prefix, no shipped add-on.
    zv::RegistryFile next = zv::RegistryFile::Load(m_places.registryFile);
    EXPECT_EQ(Value(next, zv::kClientKey), client);
    EXPECT_EQ(Value(next, kGameKey), wxString::FromUTF8(game.u8string()));
    EXPECT_NE(Notes().find("Found Docking Station under Wine: " + game.u8string()),
              std::string::npos)
        << Notes();

    // And the algorithm of every platform takes it from there without a question.
    zvtest::ScriptedPrompts prompts;
    // Sets the globals g_gameDir and g_programDir, which outlive the test; they are cleared at the
    // end so that no later test starts with them.
    EXPECT_TRUE(LocateGame(*registry, prompts, nullptr));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(g_gameDir, wxString::FromUTF8(game.u8string()));
    EXPECT_EQ(g_programDir, client);
    g_gameDir.clear();
    g_programDir.clear();
}

TEST_F(FirstStart, FirstPrefixThatHoldsTheGameWins)
{
    // A prefix with nothing about the game in its registry, to be passed over with a note.
    const fs::path first = MakePrefix(m_dir, "first", "");
    const fs::path second = MakePrefix(m_dir, "second", WineEscapedKey());
    // The third prefix would serve as well as the second, so only the order of the list decides
    // between them.
    const fs::path third = MakePrefix(m_dir, "third", WineEscapedKey());
    MakeGame(second, "Program Files/Spiele f\xc3\xbcr Kinder/Docking Station");
    const fs::path game = MakeGame(third, "Program Files/Spiele f\xc3\xbcr Kinder/Docking Station");
    m_places.winePrefixes = {first.string(), second.string(), third.string()};

    wxString found;
    std::vector<wxString> notes;
    // Calls the search directly rather than through Complete(), so the notes hold what the search
    // itself says and nothing about the registry file.
    ASSERT_TRUE(FindGameUnderWine(m_places.winePrefixes, found, notes));
    // The drive letter becomes the prefix's drive_c folder and the backslashes become slashes:
    // "C:\Program Files\..." is expected as "<second>/drive_c/Program Files/...".
    EXPECT_EQ(found, wxString::FromUTF8((second / "drive_c").u8string() +
                                        "/Program Files/Spiele f\xc3\xbcr Kinder/Docking Station"));
    // The prefix that wins adds no note here. The size is asserted because the next line reads the
    // first element.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "No Docking Station in the Wine prefix " + first.string() +
                            ": its registry names no Docking Station folder");
}

// Each prefix that does not serve falls through to the question, and says why.
TEST_F(FirstStart, PrefixesWithoutTheGameLeadToTheQuestion)
{
    // Four backslashes in the source are two in the file, since Wine doubles them in the group
    // names of its registry text.
    const fs::path noKey = MakePrefix(m_dir, "no-key", "[Software\\\\Wine] 1\n\"V\"=\"1\"\n");
    const fs::path damaged = MakePrefix(m_dir, "damaged", "");
    // The length is given because the text starts with a null byte and would otherwise count as
    // empty. The group name after it breaks off before its closing bracket.
    m_dir.Write("damaged/system.reg", std::string("\0\xff", 2) + "[Software\\\\Creature Labs\\\\");
    const fs::path dangling = MakePrefix(m_dir, "dangling", GameKeyLines("D:\\Games\\DS"));
    // The link's target is never created, so drive D: is set up in the prefix but leads nowhere,
    // like a disk that is not plugged in.
    fs::create_directory_symlink(m_dir.path() / "unplugged", dangling / "dosdevices" / "d:");
    const fs::path noCfg = MakePrefix(m_dir, "no-cfg", GameKeyLines("C:\\DS"));
    // The folder the registry names is there but empty, so the search must look for machine.cfg
    // and not be content with the folder.
    fs::create_directories(noCfg / "drive_c" / "DS");
    // This folder exists without a system.reg and earns a note; "absent" in the list below does
    // not exist at all and must earn none.
    const fs::path noRegistry = m_dir.path() / "no-registry";
    fs::create_directories(noRegistry);
    m_places.winePrefixes = {noKey.string(),      damaged.string(),
                             dangling.string(),   noCfg.string(),
                             noRegistry.string(), (m_dir.path() / "absent").string()};

    auto registry = Complete();

    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].first, m_places.defaultClientDir) << "the suggested client folder";
    // Nothing was found, so no game folder is suggested.
    EXPECT_EQ(m_asked[0].second, "");
    // A folder that no drive leads to is reported as the registry spells it, with backslashes; one
    // that was reached is reported by its path on this system.
    const std::string why[] = {
        "Wine prefix " + noKey.string() + ": its registry names no Docking Station folder",
        "Wine prefix " + damaged.string() + ": its registry names no Docking Station folder",
        "Wine prefix " + dangling.string() + ": no drive of the prefix holds D:\\Games\\DS",
        "Wine prefix " + noCfg.string() + ": " + (noCfg / "drive_c" / "DS").string() +
            " holds no machine.cfg",
        "Wine prefix " + noRegistry.string() + ": no readable system.reg",
    };
    for (const std::string& line : why)
        EXPECT_NE(Notes().find(line), std::string::npos) << line << "\n" << Notes();
    EXPECT_EQ(Notes().find("absent"), std::string::npos) << "a prefix that is not there is no news";

    // Cancelled: the client's key stays missing, so the window says "Registry
    // error" with where the keys go, and nothing is written or made.
    EXPECT_FALSE(registry->KeyExists(zv::kClientKey));
    EXPECT_EQ(registry->MissingKeyHelp(), zv::RegistryFileHelp(m_places.registryFile));
    EXPECT_FALSE(RegistryWritten());
    EXPECT_FALSE(fs::exists(std::string(m_places.defaultClientDir)));
}

TEST_F(FirstStart, AnsweredQuestionIsKeptAndTheFolderMade)
{
    const fs::path game = MakeGame(m_dir.path(), "games/DS");
    const std::string client = (m_dir.path() / "my zorvani").string();
    // The slashes at the end must be gone from what is kept: "my zorvani/" is stored as "my
    // zorvani". With no prefixes set, the question is the only source of the game folder.
    m_answer = {client + "/", game.string() + "/"};

    auto registry = Complete();

    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(Value(*registry, zv::kClientKey), client);
    EXPECT_EQ(Value(*registry, kGameKey), game.string());
    zv::RegistryFile next = zv::RegistryFile::Load(m_places.registryFile);
    EXPECT_EQ(Value(next, zv::kClientKey), client);
    EXPECT_EQ(Value(next, kGameKey), game.string());
    // The add-on goes into the folder the player chose, not into the suggested one.
    EXPECT_EQ(zvtest::TempDir::Read(fs::path(client) / "files" / "a.cos"), "* scripts");
}

// A registry file the player wrote keeps every line of theirs; only what it
// lacked is added.
TEST_F(FirstStart, GameFoundIsAddedToThePlayersFile)
{
    const fs::path prefix = MakePrefix(m_dir, "wine", GameKeyLines("C:\\DS"));
    const fs::path game = MakeGame(prefix, "DS");
    m_places.winePrefixes = {prefix.string()};
    // The game folder named here does not exist, so the prefix is searched although the key has a
    // value. The other lines are there to be kept: a comment, a second value and a blank line.
    const std::string mine = std::string("; mine\n") + kClientGroup +
                             "Directory=/home/me/zorvani\nCaosTransport=cpx\n\n" + kGameGroup +
                             "Directory=/where/it/was\n";
    m_dir.Write("config/zorvani/registry.ini", mine);

    auto registry = Complete();

    EXPECT_TRUE(m_asked.empty());
    // The same text with one value replaced where it stood; the order and everything else stay
    // byte for byte.
    const std::string expected = std::string("; mine\n") + kClientGroup +
                                 "Directory=/home/me/zorvani\nCaosTransport=cpx\n\n" + kGameGroup +
                                 "Directory=" + game.string() + "\n";
    EXPECT_EQ(RegistryText(), expected);
    EXPECT_EQ(Value(*registry, zv::kClientKey), "/home/me/zorvani");
    EXPECT_FALSE(fs::exists(std::string(m_places.defaultClientDir)))
        << "the player's folder is named: the default one is not made";
}

// What the file names and what the client leaves alone.
TEST_F(FirstStart, NamedFoldersAreNotSearchedNorAskedFor)
{
    // This prefix holds a different game from the one the file names, so a needless search would
    // find something to report.
    const fs::path prefix = MakePrefix(m_dir, "wine", GameKeyLines("C:\\DS"));
    MakeGame(prefix, "DS");
    const fs::path game = MakeGame(m_dir.path(), "mine/DS");
    const struct
    {
        const char* label;
        std::string file;
        std::string gameDir;
    } cases[] = {
        {"both named",
         std::string(kClientGroup) + "Directory=/z\n" + kGameGroup + "Directory=" + game.string() +
             "/\n",
         game.string()},
        // The client's key without a game: LocateGame's own question follows.
        {"client key, no game anywhere", std::string(kClientGroup) + "Directory=/z\n", ""},
    };
    // Both cases share one fixture, so the file is overwritten and the notes are cleared on each
    // pass. The questions are not cleared: none may come in either case.
    for (const auto& c : cases)
    {
        // With a game named, the prefix is offered and must be ignored; without one, there is
        // nowhere to search.
        m_places.winePrefixes =
            c.gameDir.empty() ? std::vector<wxString>{} : std::vector<wxString>{prefix.string()};
        m_dir.Write("config/zorvani/registry.ini", c.file);
        m_notes.clear();
        auto registry = Complete();
        EXPECT_TRUE(m_asked.empty()) << c.label;
        // Unchanged to the byte: even the slash after the game folder in the first case stays in
        // the file.
        EXPECT_EQ(RegistryText(), c.file) << c.label;
        EXPECT_EQ(Value(*registry, zv::kClientKey), "/z") << c.label;
        EXPECT_TRUE(m_notes.empty()) << c.label << ": " << Notes();
    }
}

TEST_F(FirstStart, EmptyClientFolderGetsTheDefaultButKeepsItsFilesFolder)
{
    const fs::path game = MakeGame(m_dir.path(), "DS");
    m_dir.Write("data/zorvani/files/mine.cos", "* the player's");
    // The key is there but its value is empty, which must count as no folder named.
    m_dir.Write("config/zorvani/registry.ini", std::string(kClientGroup) + "Directory=\n" +
                                                   kGameGroup + "Directory=" + game.string() +
                                                   "\n");

    auto registry = Complete();

    EXPECT_EQ(Value(*registry, zv::kClientKey), m_places.defaultClientDir);
    zv::RegistryFile next = zv::RegistryFile::Load(m_places.registryFile);
    EXPECT_EQ(Value(next, zv::kClientKey), m_places.defaultClientDir);
    // The shipped a.cos would be here if the add-on had been copied into the folder that already
    // held mine.cos.
    EXPECT_FALSE(fs::exists(m_dir.path() / "data/zorvani/files/a.cos"))
        << "a source folder that is there is the player's";
}

// A registry file that cannot be written does not stop this start.
TEST_F(FirstStart, UnwritableRegistryFileStillGivesTheFolders)
{
    const fs::path prefix = MakePrefix(m_dir, "wine", GameKeyLines("C:\\DS"));
    const fs::path game = MakeGame(prefix, "DS");
    m_places.winePrefixes = {prefix.string()};
    // A plain file cannot hold registry.ini, so the write fails for every user, the superuser
    // included, which permission bits would not ensure.
    m_dir.Write("blocker", "a file where a folder belongs");
    m_places.registryFile = (m_dir.path() / "blocker" / "registry.ini").string();

    auto registry = Complete();

    // Read from the registry object in memory, the only place where the values can be in this
    // test.
    EXPECT_EQ(Value(*registry, kGameKey), wxString(game.string()));
    EXPECT_EQ(Value(*registry, zv::kClientKey), m_places.defaultClientDir);
    EXPECT_NE(Notes().find("could not be written into " + m_places.registryFile.ToStdString()),
              std::string::npos)
        << Notes();
}

} // namespace
