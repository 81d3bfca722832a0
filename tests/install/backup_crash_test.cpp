// Installing over the game's own files and removing the add-on again, each killed
// at a random moment: the next run finishes the work, and in the end the game folder
// is byte for byte what it was before the add-on came.
#include "install/addon_removal.h"
#include "install/file_installer.h"
#include "install/game_directories.h"
#include "install/killed_rewrite.h"
#include "support/install_support.h"

#include <gtest/gtest.h>
#include <wx/log.h>

namespace
{

using zvtest::ImageOf;
using zvtest::TreeImage;

// A few pages each, so a kill can land inside a copy.
std::string Bytes(const std::string& what)
{
    std::string bytes;
    while (bytes.size() < 128 * 1024)
        bytes += what + "\n";
    return bytes;
}

class BackupCrashTest : public zvtest::KilledRewriteTest
{
  protected:
    BackupCrashTest()
    {
        const char* const kept[][2] = {
            {"a.catalogue", "Catalogue"},      {"pic.c16", "Images"},
            {"over_abcd.c16", "Overlay Data"}, {"song.wav", "Sounds"},
            {"norn.att", "Body Data"},         {"toy.agents", "My Agents"}};
        for (int i = 0; i < GameFolderCount; ++i)
            std::filesystem::create_directories(m_dir.path() / "game" /
                                                GameDirectories::DefaultName(GameFolder(i)));
        for (const auto& k : kept)
        {
            m_dir.Write(std::string("game/") + k[1] + "/" + k[0],
                        Bytes(std::string("game ") + k[0]));
            AddSource(k[0], 1000, Bytes(std::string("add-on ") + k[0]));
        }
        m_dir.Write("game/Sounds/other.wav", Bytes("the game's own, untouched"));
        AddSource("wall.blk", 1000, Bytes("add-on wall.blk"));
        AddSource("x.gen", 1000, Bytes("add-on x.gen"));
        AddSource("drones.cos", 1000, "scrp");
        g_gameDir = wxString((m_dir.path() / "game").string());

        m_first = Game();
        wxLogNull quiet;
        EXPECT_EQ(Install(), "");
        m_installed = Game();
        m_installedClient = Client();
    }
    ~BackupCrashTest() override { g_gameDir.clear(); }

    TreeImage Game() const { return ImageOf(m_dir.path() / "game"); }
    // What the client keeps of the add-on: its list and its backup (the source
    // folder never changes here).
    TreeImage Client() const
    {
        TreeImage image;
        for (auto& [name, bytes] : ImageOf(m_dir.path()))
            if (name.rfind("filelist.", 0) == 0 || name.rfind("backup/", 0) == 0)
                image[name] = bytes;
        return image;
    }
    void Put(const TreeImage& game, const TreeImage& client)
    {
        std::filesystem::remove_all(m_dir.path() / "game");
        std::filesystem::remove_all(m_dir.path() / "backup");
        std::filesystem::remove(m_dir.path() / "filelist.hxl");
        std::filesystem::remove(m_dir.path() / "filelist.tmp");
        for (auto& [name, bytes] : game)
            Make("game/" + name, bytes);
        for (auto& [name, bytes] : client)
            Make(name, bytes);
    }
    void Make(const std::string& name, const std::string& bytes)
    {
        if (name.back() == '/')
            std::filesystem::create_directories(m_dir.path() / name);
        else
            m_dir.Write(name, bytes);
    }

    // What the start does when the player agrees; empty when it went through.
    std::string Install()
    {
        zvtest::ScriptedPrompts prompts;
        FileInstaller installer(prompts);
        installer.Scan();
        wxArrayString failed;
        if (installer.m_filesChanged && !installer.InstallFiles(failed))
            return "the installation failed";
        installer.SyncScriptSection();
        return "";
    }
    RemovalOutcome Remove()
    {
        zvtest::ScriptedPrompts prompts;
        prompts.answers = {wxID_YES};
        return RemoveAddon(prompts, []() { return false; });
    }
    std::string Removed()
    {
        if (Game() != m_first)
            return "the game folder is not what it was before the add-on";
        if (!Client().empty())
            return "the file list or the backup stayed";
        return "";
    }
    std::string Where(const TreeImage& before, const TreeImage& after) const
    {
        TreeImage now = Game();
        return now == before ? "untouched" : now == after ? "done" : "midway";
    }

    TreeImage m_first, m_installed, m_installedClient;
};

TEST_F(BackupCrashTest, AKilledInstallationIsFinishedAndTheRemovalGivesTheGameBack)
{
    ExpectKilledRunsAreFinishedByTheNext(
        {[this]() { Put(m_first, {}); },
         [this]()
         {
             wxLog::EnableLogging(false);
             Install();
         },
         [this]() { return Where(m_first, m_installed); },
         [this]() -> std::string
         {
             wxLogNull quiet;
             std::string fault = Install();
             if (!fault.empty())
                 return fault;
             if (Game() != m_installed)
                 return "the next installation left another game folder";
             // Every original must still be there to be put back.
             if (Remove() != RemovalOutcome::Removed)
                 return "the removal did not finish";
             return Removed();
         }});
}

TEST_F(BackupCrashTest, AKilledRemovalIsFinishedByTheNext)
{
    ExpectKilledRunsAreFinishedByTheNext({[this]() { Put(m_installed, m_installedClient); },
                                          [this]()
                                          {
                                              wxLog::EnableLogging(false);
                                              Remove();
                                          },
                                          [this]() { return Where(m_installed, m_first); },
                                          [this]() -> std::string
                                          {
                                              wxLogNull quiet;
                                              RemovalOutcome outcome = Remove();
                                              if (outcome != RemovalOutcome::Removed &&
                                                  outcome != RemovalOutcome::NothingToRemove)
                                                  return "the next removal did not finish";
                                              return Removed();
                                          }});
}

} // namespace
