// Every rewrite of the file list, killed at any moment, leaves a whole list (for the
// first installation possibly none yet), and the next start reads it without calling
// it damaged. The world lists in it cannot be rebuilt, and a data file the list names
// with its current stamp is never offered again, so its copy in the game must be whole.
#include "install/file_installer.h"
#include "install/file_list.h"
#include "install/killed_rewrite.h"
#include "support/install_support.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <wx/log.h>

namespace
{

using zvtest::ListData;
using zvtest::ListImage;
using zvtest::ListScript;

// Distinct bytes per file and version, a few pages long so a copy can be cut short.
std::string Contents(const std::string& name, std::int32_t stamp)
{
    std::string bytes;
    while (bytes.size() < 16384)
        bytes += name + " stamped " + std::to_string(stamp) + "\n";
    return bytes;
}

class FileListCrashTest;
using RowSetUp = zvtest::KilledRewriteTest::KilledRewrite (FileListCrashTest::*)();

struct Row
{
    const char* name;
    RowSetUp setUp;
};

// Named in gtest's messages by its name rather than its bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class FileListCrashTest : public zvtest::KilledRewriteTest,
                          public ::testing::WithParamInterface<Row>
{
  public:
    FileListCrashTest()
    {
        for (const auto& kind : kGameFolder)
            std::filesystem::create_directories(m_dir.path() / "game" / kind.second);
        g_gameDir = wxString((m_dir.path() / "game").string());
    }
    ~FileListCrashTest() override { g_gameDir.clear(); }

    // An add-on on its way into the game: the data files are new, nothing is listed.
    KilledRewrite FirstInstallation()
    {
        AddData("a.catalogue", 1000);
        AddData("pic.c16", 1001);
        AddSource("beacon.cos", 3000);
        AddSource("drones.cos", 3001);
        // The data files go into the list last to first, the script files in the
        // folder's order, each in no world yet.
        std::vector<ListData> data;
        std::vector<ListScript> scripts;
        const Listing listing = Scanned();
        for (auto it = listing.data.rbegin(); it != listing.data.rend(); ++it)
            data.push_back({*it, StampOf(*it)});
        for (const std::string& name : listing.scripts)
            scripts.push_back({name, StampOf(name), {}});

        KilledRewrite rewrite;
        rewrite.start = std::nullopt;
        // No list yet: the next start offers every file again. The data files alone:
        // the next start adds the script section.
        rewrite.whole = {std::nullopt, ListImage(data, {}), ListImage(data, scripts)};
        rewrite.prepare = [this]() -> RewriteStep
        {
            wxLog::EnableLogging(false);
            // What the start does without a list when the player agrees to install.
            return [this](long)
            {
                RemoveList();
                zvtest::ScriptedPrompts prompts;
                FileInstaller installer(prompts);
                installer.Scan();
                wxArrayString failed;
                if (!installer.m_firstInstall || !installer.InstallFiles(failed))
                    return false;
                installer.SyncScriptSection();
                return true;
            };
        };
        rewrite.check = [this]() { ExpectListedCopiesWhole(); };
        return rewrite;
    }

    // A listed add-on whose picture changes again and again: every update copies it
    // and rewrites the list, carrying the script section and its worlds over.
    KilledRewrite Update()
    {
        AddData("a.catalogue", 1000);
        AddData("pic.c16", 1001);
        AddSource("beacon.cos", 3000);
        AddSource("drones.cos", 3001);
        const Listing listing = Scanned();
        const std::vector<std::string> worlds = zvtest::ManyWorlds("ship ", 200);
        std::vector<ListScript> scripts;
        for (const std::string& name : listing.scripts)
            scripts.push_back({name, StampOf(name), worlds});
        auto image = [&](std::int32_t picStamp)
        {
            std::vector<ListData> data;
            for (const std::string& name : listing.data)
                data.push_back({name, name == "pic.c16" ? picStamp : StampOf(name)});
            return ListImage(data, scripts);
        };
        for (const std::string& name : listing.data)
            m_dir.Write(GameCopy(name), Contents(name, StampOf(name)));

        KilledRewrite rewrite;
        rewrite.start = image(1001);
        rewrite.whole = {image(1001), image(2001)};
        const std::string listedFirst = *rewrite.start;
        rewrite.prepare = [this, listedFirst]() -> RewriteStep
        {
            wxLog::EnableLogging(false);
            return [this, listedFirst](long)
            {
                // The source moves only to the version the list does not hold, as a
                // newer add-on would.
                AddData("pic.c16", ReadList() == listedFirst ? 2001 : 1001);
                zvtest::ScriptedPrompts prompts;
                FileInstaller installer(prompts);
                installer.Scan();
                wxArrayString failed;
                return installer.m_filesChanged && installer.InstallFiles(failed);
            };
        };
        rewrite.check = [this]() { ExpectListedCopiesWhole(); };
        return rewrite;
    }

    // A script file that changes again and again: the start rewrites the script
    // section, keeping the worlds of the file that did not change.
    KilledRewrite ScriptSectionSync()
    {
        AddSource("a.catalogue", 1000);
        AddSource("beacon.cos", 3000);
        AddSource("drones.cos", 3001);
        const Listing listing = Scanned();
        const std::vector<std::string> worlds = zvtest::ManyWorlds("ship ", 200);
        auto image = [&](std::int32_t beaconStamp)
        {
            std::vector<ListScript> scripts;
            for (const std::string& name : listing.scripts)
                scripts.push_back(name == "beacon.cos" ? ListScript{name, beaconStamp, {}}
                                                       : ListScript{name, StampOf(name), worlds});
            return ListImage({{"a.catalogue", 1000}}, scripts);
        };

        KilledRewrite rewrite;
        rewrite.start = image(3000);
        rewrite.whole = {image(3000), image(4000)};
        const std::string listedFirst = *rewrite.start;
        rewrite.prepare = [this, listedFirst]() -> RewriteStep
        {
            wxLog::EnableLogging(false);
            return [this, listedFirst](long)
            {
                AddSource("beacon.cos", ReadList() == listedFirst ? 4000 : 3000);
                zvtest::ScriptedPrompts prompts;
                FileInstaller installer(prompts);
                installer.Scan();
                if (!installer.m_scriptsChanged || installer.m_firstInstall)
                    return false;
                installer.SyncScriptSection();
                return true;
            };
        };
        return rewrite;
    }

    // Assimilating and clean sweeping the same ship by turns: each rewrites the whole
    // list from the world lists in memory.
    KilledRewrite WorldRecord()
    {
        AddSource("a.catalogue", 1000);
        AddSource("beacon.cos", 3000);
        AddSource("drones.cos", 3001);
        const Listing listing = Scanned();
        const std::vector<std::string> worlds = zvtest::ManyWorlds("ship ", 200);
        std::vector<std::string> withCube = worlds;
        withCube.push_back("cube ship");
        std::vector<ListScript> scriptsA, scriptsB;
        for (const std::string& name : listing.scripts)
        {
            scriptsA.push_back({name, StampOf(name), worlds});
            scriptsB.push_back({name, StampOf(name), withCube});
        }

        KilledRewrite rewrite;
        rewrite.start = ListImage({{"a.catalogue", 1000}}, scriptsA);
        rewrite.whole = {rewrite.start, ListImage({{"a.catalogue", 1000}}, scriptsB)};
        rewrite.prepare = []() -> RewriteStep
        {
            static zvtest::ScriptedPrompts prompts;
            auto installer = std::make_shared<FileInstaller>(prompts);
            installer->Scan();
            return [installer](long n) { return installer->RecordWorld("Cube Ship", n % 2 == 0); };
        };
        return rewrite;
    }

  private:
    struct Listing
    {
        std::vector<std::string> data, scripts;
    };

    const std::map<std::string, std::string> kGameFolder{{".catalogue", "Catalogue"},
                                                         {".c16", "Images"}};

    // The source folder in the order the client lists it (before any list exists).
    static Listing Scanned()
    {
        zvtest::ScriptedPrompts quiet;
        FileInstaller probe(quiet);
        probe.Scan();
        Listing listing;
        for (const wxString& name : probe.m_dataFiles)
            listing.data.push_back(name.ToStdString());
        for (const wxString& name : probe.m_scriptFiles)
            listing.scripts.push_back(name.ToStdString());
        return listing;
    }

    void AddData(const std::string& name, std::int32_t stamp)
    {
        AddSource(name, stamp, Contents(name, stamp));
    }

    std::int32_t StampOf(const std::string& name) const
    {
        return static_cast<std::int32_t>(
            FileInstaller::Stamp(wxString((m_dir.path() / "files" / name).string())));
    }

    std::string GameCopy(const std::string& name) const
    {
        return "game/" + kGameFolder.at(std::filesystem::path(name).extension().string()) + "/" +
               name;
    }

    // A data file listed with the stamp its source has now is not offered again, so
    // its copy must be the source's bytes.
    void ExpectListedCopiesWhole()
    {
        if (!ListExists())
            return;
        for (const filelist::DataEntry& entry : filelist::Decode(ReadList()).list.data)
        {
            if (StampOf(entry.name) != entry.stamp)
                continue;
            EXPECT_EQ(zvtest::TempDir::Read(m_dir.path() / GameCopy(entry.name)),
                      zvtest::TempDir::Read(m_dir.path() / "files" / entry.name))
                << entry.name << " is listed as installed";
        }
    }
};

TEST_P(FileListCrashTest, KilledRewriteLeavesAWholeListTheNextStartReads)
{
    ExpectKilledRewritesLeaveAWholeList((this->*GetParam().setUp)());
}

const Row kRows[] = {
    {"FirstInstallation", &FileListCrashTest::FirstInstallation},
    {"Update", &FileListCrashTest::Update},
    {"SyncScriptSection", &FileListCrashTest::ScriptSectionSync},
    {"RecordWorld", &FileListCrashTest::WorldRecord},
};

std::string RowName(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Rewrites, FileListCrashTest, ::testing::ValuesIn(kRows), RowName);

} // namespace
