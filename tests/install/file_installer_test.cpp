#include "install/file_installer.h"
#include "support/install_support.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <wx/file.h>

namespace
{

using zvtest::CapturedLog;
using zvtest::ListData;
using zvtest::ListImage;
using zvtest::ListScript;
using zvtest::ScriptedPrompts;

const long kExclamation = wxOK | wxICON_EXCLAMATION | wxCENTRE;

class FileInstallerTest : public ::testing::Test, public zvtest::InstallFixture
{
  protected:
    std::string Source(const std::string& name) const { return "client/files/" + name; }
    std::string SourcePath(const std::string& name) const
    {
        return Client("files/" + name).string();
    }
    std::string CopyLine(const std::string& name, const std::filesystem::path& target,
                         const char* outcome) const
    {
        return SourcePath(name) + " ---> " + target.string() + " ..." + outcome;
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        for (const wxString& l : m_log.lines)
            out.push_back(l.ToStdString());
        return out;
    }
    std::vector<std::string> DataListing() const
    {
        std::vector<std::string> data;
        for (const std::string& n : Listing())
            if (wxString(n).Lower().Find(".cos") == wxNOT_FOUND)
                data.push_back(n);
        return data;
    }

    ScriptedPrompts m_prompts;
    CapturedLog m_log;
    FileInstaller m_installer{m_prompts};
};

TEST_F(FileInstallerTest, FirstInstallationCopiesEverythingAndWritesTheListLastToFirst)
{
    AddSource("Catalogue.CATALOGUE", "cat", 1000);
    AddSource("pic.c16", "pic", 1001);
    AddSource("song.wav", "snd", 1002);
    AddSource("drones.cos", "scrp", 1003);
    AddSource("X.COS.bak", "old", 1004);

    m_installer.Scan();
    EXPECT_TRUE(m_installer.m_firstInstall);
    EXPECT_TRUE(m_installer.m_filesChanged);
    EXPECT_TRUE(m_installer.m_scriptsChanged);
    ASSERT_EQ(m_installer.m_scriptFiles.size(), 2u);
    ASSERT_EQ(m_installer.m_worldLists.size(), 2u);
    std::vector<std::string> data = DataListing();
    ASSERT_EQ(m_installer.m_dataFiles.size(), data.size());
    for (size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(m_installer.m_dataFiles[i], data[i]);

    wxArrayString failed;
    EXPECT_TRUE(m_installer.InstallFiles(failed));
    EXPECT_TRUE(failed.empty());
    EXPECT_FALSE(m_installer.m_filesChanged);
    EXPECT_TRUE(m_prompts.messages.empty());

    std::vector<ListData> expected;
    std::vector<std::string> lines = {"Installing files..."};
    const std::map<std::string, std::pair<std::string, std::int32_t>> where = {
        {"Catalogue.CATALOGUE", {"Catalogue/catalogue.catalogue", 1000}},
        {"pic.c16", {"Images/pic.c16", 1001}},
        {"song.wav", {"Sounds/song.wav", 1002}}};
    for (auto it = data.rbegin(); it != data.rend(); ++it)
    {
        const auto& w = where.at(*it);
        std::string lower = wxString(*it).Lower().ToStdString();
        expected.push_back({lower, w.second});
        lines.push_back(CopyLine(*it, Game(w.first), "successful"));
        EXPECT_EQ(zvtest::TempDir::Read(Game(w.first)),
                  zvtest::TempDir::Read(Client("files/" + *it)))
            << *it;
    }
    lines.push_back("Done.");
    EXPECT_EQ(ReadList(), ListImage(expected, {}));
    EXPECT_EQ(Lines(), lines);
    EXPECT_FALSE(TempExists());
}

TEST_F(FileInstallerTest, FirstInstallationSkipsFilesThatFail)
{
    AddSource("a.catalogue", "cat", 1000);
    AddSource("song.wav", "snd", 1002);
    std::filesystem::remove(Game("Sounds"));

    m_installer.Scan();
    wxArrayString failed;
    EXPECT_FALSE(m_installer.InstallFiles(failed));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], "song.wav");
    EXPECT_TRUE(m_installer.m_filesChanged);
    EXPECT_EQ(ReadList(), ListImage({{"a.catalogue", 1000}}, {}));
    EXPECT_EQ(Lines().back(), "Done.");
}

// Where the first list cannot be prepared nothing is copied; where it cannot be put
// in place the files are copied but not recorded. Either way they stay pending.
struct FirstListCase
{
    const char* label;
    const char* blocked; // a folder stands in the place of this file
    bool copied;
};

void PrintTo(const FirstListCase& c, std::ostream* os)
{
    *os << c.label;
}

class FirstInstallationWithoutAList : public FileInstallerTest,
                                      public ::testing::WithParamInterface<FirstListCase>
{
};

TEST_P(FirstInstallationWithoutAList, FailsAndLeavesTheFilesPending)
{
    const FirstListCase& c = GetParam();
    AddSource("a.catalogue", "cat", 1000);
    m_dir.Write(std::string("client/") + c.blocked + "/blocker", "x");
    m_installer.Scan();
    ASSERT_TRUE(m_installer.m_firstInstall);

    wxArrayString failed;
    EXPECT_FALSE(m_installer.InstallFiles(failed));
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(m_installer.m_filesChanged);
    EXPECT_TRUE(m_prompts.messages.empty());
    // When the temporary list cannot be created the library logs why, and nothing else happens.
    std::vector<std::string> lines = Lines();
    if (c.copied)
        EXPECT_EQ(lines,
                  (std::vector<std::string>{
                      "Installing files...",
                      CopyLine("a.catalogue", Game("Catalogue/a.catalogue"), "successful"),
                      "Could not put the file list in place: " + Client("filelist.hxl").string()}));
    else
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Installing files..."), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Done."), 0);
    EXPECT_EQ(std::filesystem::exists(Game("Catalogue/a.catalogue")), c.copied);
    EXPECT_FALSE(std::filesystem::is_regular_file(Client("filelist.hxl")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstInstallationWithoutAList,
    ::testing::Values(FirstListCase{"TempCannotBeCreated", "filelist.tmp", false},
                      FirstListCase{"ListCannotBeReplaced", "filelist.hxl", true}),
    [](const ::testing::TestParamInfo<FirstListCase>& info)
    { return std::string(info.param.label); });

// An update whose new list cannot be put in place has copied the files but not
// recorded them: it fails, and the files stay pending, as after a first
// installation. The obstacle appears while the files are copied, after the
// stored list was read.
struct UpdateListCase
{
    const char* label;
    const char* blocked; // a folder takes the place of this file during the copy
};

void PrintTo(const UpdateListCase& c, std::ostream* os)
{
    *os << c.label;
}

class UpdateWithoutANewList : public FileInstallerTest,
                              public ::testing::WithParamInterface<UpdateListCase>
{
};

TEST_P(UpdateWithoutANewList, FailsAndLeavesTheFilesPending)
{
    const UpdateListCase& c = GetParam();
    AddSource("pic.c16", "new pic", 2001);
    const std::string stored = ListImage({{"pic.c16", 1000}}, {});
    WriteList(stored);
    m_installer.Scan();
    ASSERT_TRUE(m_installer.m_filesChanged);
    ASSERT_FALSE(m_installer.m_firstInstall);
    m_installer.m_copyProgress = [&](size_t, size_t, const wxString&)
    {
        std::filesystem::remove(Client(c.blocked));
        m_dir.Write(std::string("client/") + c.blocked + "/blocker", "x");
    };

    wxArrayString failed;
    EXPECT_FALSE(m_installer.InstallFiles(failed));
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(m_installer.m_filesChanged);
    EXPECT_TRUE(m_prompts.messages.empty());
    // The library may log why it could not write, before the client's own line.
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Updating files...");
    EXPECT_EQ(lines[1], CopyLine("pic.c16", Game("Images/pic.c16"), "successful"));
    EXPECT_EQ(lines.back(),
              "Could not put the file list in place: " + Client("filelist.hxl").string());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Done."), 0);
    if (std::string(c.blocked) == "filelist.tmp")
    {
        EXPECT_EQ(ReadList(), stored) << "the old list is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateWithoutANewList,
                         ::testing::Values(UpdateListCase{"TempCannotBeWritten", "filelist.tmp"},
                                           UpdateListCase{"ListCannotBeReplaced", "filelist.hxl"}),
                         [](const ::testing::TestParamInfo<UpdateListCase>& info)
                         { return std::string(info.param.label); });

// The list before the update: one unchanged file, one changed, one that has left the
// folder; the folder also has a new file.
TEST_F(FileInstallerTest, UpdateCopiesChangedAndNewFilesAndDropsTheGoneOnes)
{
    AddSource("a.catalogue", "cat", 1000);
    AddSource("pic.c16", "new pic", 2001);
    AddSource("x.gen", "genome", 2002);
    AddSource("drones.cos", "scrp", 3000);
    std::vector<ListScript> scripts = {{"drones.cos", 3000, {"ship one", "ship two"}}};
    WriteList(ListImage({{"gone.blk", 900}, {"pic.c16", 1001}, {"a.catalogue", 1000}}, scripts));

    m_installer.Scan();
    EXPECT_FALSE(m_installer.m_firstInstall);
    EXPECT_TRUE(m_installer.m_filesChanged);
    EXPECT_FALSE(m_installer.m_scriptsChanged);
    ASSERT_EQ(m_installer.m_worldLists.size(), 1u);
    EXPECT_EQ(m_installer.m_worldLists[0],
              wxArrayString(2, std::vector<wxString>{"ship one", "ship two"}.data()));

    wxArrayString failed;
    EXPECT_TRUE(m_installer.InstallFiles(failed));
    EXPECT_FALSE(m_installer.m_filesChanged);

    std::vector<ListData> expected;
    std::vector<std::string> lines = {"Updating files..."};
    const std::map<std::string, std::int32_t> stamps = {
        {"a.catalogue", 1000}, {"pic.c16", 2001}, {"x.gen", 2002}};
    for (const std::string& name : DataListing())
    {
        expected.push_back({name, stamps.at(name)});
        if (name == "pic.c16")
            lines.push_back(CopyLine(name, Game("Images/pic.c16"), "successful"));
        if (name == "x.gen")
            lines.push_back(CopyLine(name, Game("Genetics/x.gen"), "successful"));
    }
    lines.push_back("Done.");
    EXPECT_EQ(ReadList(), ListImage(expected, scripts));
    EXPECT_EQ(Lines(), lines);
    EXPECT_FALSE(std::filesystem::exists(Game("Catalogue/a.catalogue"))) << "unchanged file copied";
    EXPECT_EQ(zvtest::TempDir::Read(Game("Images/pic.c16")), "new pic");
}

TEST_F(FileInstallerTest, ChangedFileThatFailsKeepsItsOldStampAndIsRetriedAlone)
{
    AddSource("a.catalogue", "cat", 1000);
    AddSource("pic.c16", "new pic", 2001);
    WriteList(ListImage({{"a.catalogue", 1000}, {"pic.c16", 1001}}, {}));
    std::filesystem::remove(Game("Images"));

    m_installer.Scan();
    wxArrayString failed;
    EXPECT_FALSE(m_installer.InstallFiles(failed));
    EXPECT_EQ(failed, wxArrayString(1, std::vector<wxString>{"pic.c16"}.data()));
    EXPECT_TRUE(m_installer.m_filesChanged);
    std::vector<ListData> expected;
    for (const std::string& name : DataListing())
        expected.push_back({name, name == "pic.c16" ? 1001 : 1000});
    EXPECT_EQ(ReadList(), ListImage(expected, {}));

    std::filesystem::create_directories(Game("Images"));
    m_log.lines.clear();
    failed.clear();
    EXPECT_TRUE(m_installer.InstallFiles(failed));
    EXPECT_FALSE(m_installer.m_filesChanged);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Updating files...",
                           CopyLine("pic.c16", Game("Images/pic.c16"), "successful"), "Done."}));
    for (auto& e : expected)
        e.stamp = e.name == "pic.c16" ? 2001 : 1000;
    EXPECT_EQ(ReadList(), ListImage(expected, {}));
}

TEST_F(FileInstallerTest, NewFileThatFailsGetsNoEntry)
{
    AddSource("a.catalogue", "cat", 1000);
    AddSource("song.wav", "snd", 1002);
    WriteList(ListImage({{"a.catalogue", 1000}}, {{"z.cos", 5, {"w"}}}));
    std::filesystem::remove(Game("Sounds"));

    m_installer.Scan();
    EXPECT_TRUE(m_installer.m_filesChanged);
    wxArrayString failed;
    EXPECT_FALSE(m_installer.InstallFiles(failed));
    EXPECT_EQ(failed.size(), 1u);
    EXPECT_EQ(ReadList(), ListImage({{"a.catalogue", 1000}}, {{"z.cos", 5, {"w"}}}));
    std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        CopyLine("song.wav", Game("Sounds/song.wav"), "failed")),
              lines.end());
}

TEST_F(FileInstallerTest, StoredCountZeroCopiesEveryDataFile)
{
    AddSource("a.catalogue", "cat", 1000);
    AddSource("b.catalogue", "cat", 1000);
    WriteList(ListImage({}, {}));
    m_installer.Scan();
    ASSERT_TRUE(m_installer.m_filesChanged);
    wxArrayString failed;
    EXPECT_TRUE(m_installer.InstallFiles(failed));
    EXPECT_TRUE(std::filesystem::exists(Game("Catalogue/a.catalogue")));
    EXPECT_TRUE(std::filesystem::exists(Game("Catalogue/b.catalogue")));
}

struct ScanCase
{
    const char* label;
    std::vector<ListData> stored;
    bool filesChanged;
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.label;
}

class ScanDataSection : public FileInstallerTest, public ::testing::WithParamInterface<ScanCase>
{
};

TEST_P(ScanDataSection, SetsFilesChangedOnlyWhenTheListDiffers)
{
    AddSource("Catalogue.CATALOGUE", "cat", 1000);
    AddSource("pic.c16", "pic", 1001);
    WriteList(ListImage(GetParam().stored, {}));
    m_installer.Scan();
    EXPECT_EQ(m_installer.m_filesChanged, GetParam().filesChanged);
    EXPECT_FALSE(m_installer.m_firstInstall);
    // Nothing to install means no names are held for it.
    EXPECT_EQ(m_installer.m_dataFiles.size(), GetParam().filesChanged ? 2u : 0u);
    EXPECT_EQ(m_installer.m_dataStamps.size(), m_installer.m_dataFiles.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanDataSection,
    ::testing::Values(
        ScanCase{"SameStampsOtherCase", {{"catalogue.catalogue", 1000}, {"pic.c16", 1001}}, false},
        ScanCase{"OneStampDiffers", {{"catalogue.catalogue", 1000}, {"pic.c16", 999}}, true},
        ScanCase{"CountDiffers", {{"catalogue.catalogue", 1000}}, true},
        // Same number, one replaced by a file of another name: not noticed.
        ScanCase{
            "ReplacedByAnotherName", {{"catalogue.catalogue", 1000}, {"other.c16", 5}}, false}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.label); });

TEST_F(FileInstallerTest, EmptyOrMissingSourceFolderChangesNothing)
{
    WriteList("not a list");
    m_installer.Scan();
    std::filesystem::remove_all(Client("files"));
    m_installer.Scan();
    EXPECT_FALSE(m_installer.m_filesChanged);
    EXPECT_FALSE(m_installer.m_scriptsChanged);
    EXPECT_FALSE(m_installer.m_firstInstall);
    EXPECT_TRUE(m_prompts.messages.empty());
    EXPECT_TRUE(m_log.lines.empty()) << "the list was read";
    EXPECT_EQ(ReadList(), "not a list");
}

// A client key without "Directory" leaves the client's folder unknown: nothing of
// the client's may then be looked for at the root of the file system.
TEST_F(FileInstallerTest, UnknownClientFolderNamesNoPathAndScansNothing)
{
    AddSource("a.catalogue", "cat", 1000);
    AddSource("drones.cos", "scrp", 1001);
    g_programDir.clear();
    EXPECT_EQ(SourceFolder(), "");
    EXPECT_EQ(FileListPath(), "");
    EXPECT_EQ(TempListPath(), "");

    m_installer.Scan();
    EXPECT_FALSE(m_installer.m_filesChanged);
    EXPECT_FALSE(m_installer.m_scriptsChanged);
    EXPECT_FALSE(m_installer.m_firstInstall);
    EXPECT_TRUE(m_installer.m_scriptFiles.empty());
    EXPECT_FALSE(m_installer.RewriteScriptSection());
    EXPECT_TRUE(m_prompts.messages.empty());
}

// Progress is told of the files actually copied, in the order they are copied, and
// of how many there are.
TEST_F(FileInstallerTest, CopyProgressCountsTheFilesBeingCopied)
{
    AddSource("a.catalogue", "cat", 1000);
    AddSource("pic.c16", "pic", 1001);
    AddSource("song.wav", "snd", 1002);
    std::vector<std::string> told;
    m_installer.m_copyProgress = [&told](size_t index, size_t count, const wxString& name) {
        told.push_back(std::to_string(index) + "/" + std::to_string(count) + " " +
                       name.ToStdString());
    };

    m_installer.Scan();
    wxArrayString failed;
    ASSERT_TRUE(m_installer.InstallFiles(failed));
    std::vector<std::string> data = DataListing();
    ASSERT_EQ(data.size(), 3u);
    // The first installation goes from the last listed file to the first.
    EXPECT_EQ(told,
              (std::vector<std::string>{"1/3 " + data[2], "2/3 " + data[1], "3/3 " + data[0]}));

    // An update copies the changed and the new files only.
    told.clear();
    WriteList(ListImage({{"a.catalogue", 1000}, {"pic.c16", 999}}, {}));
    FileInstaller again(m_prompts);
    again.m_copyProgress = m_installer.m_copyProgress;
    again.Scan();
    ASSERT_TRUE(again.InstallFiles(failed));
    std::vector<std::string> expected;
    for (const std::string& name : data)
        if (name != "a.catalogue")
            expected.push_back(std::to_string(expected.size() + 1) + "/2 " + name);
    EXPECT_EQ(told, expected);
}

// Many files are copied at once, yet the log tells of them one by one in their
// order, a failed one with the library's reason (given once) just before its line.
TEST_F(FileInstallerTest, ManyFilesAreLoggedInTheirOrderEachFailureAfterItsReason)
{
    const char* const kinds[][2] = {{".c16", "Images"},
                                    {".wav", "Sounds"},
                                    {".catalogue", "Catalogue"},
                                    {".blk", "Backgrounds"}};
    std::map<std::string, std::string> folderOf;
    for (int i = 0; i < 200; ++i)
    {
        const std::string name = "f" + std::to_string(i) + kinds[i % 4][0];
        AddSource(name, std::string(100 + i, 'x'), 1000 + i);
        folderOf[name] = kinds[i % 4][1];
    }
    std::filesystem::remove(Game("Sounds")); // every sound fails

    m_installer.Scan();
    wxArrayString failed;
    EXPECT_FALSE(m_installer.InstallFiles(failed));
    EXPECT_EQ(failed.size(), 50u);

    const std::vector<std::string> data = DataListing();
    const std::vector<std::string> lines = Lines();
    size_t at = 0;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[at++], "Installing files...");
    for (auto it = data.rbegin(); it != data.rend(); ++it)
    {
        const std::filesystem::path target = Game(folderOf.at(*it) + "/" + *it);
        const bool sound = folderOf.at(*it) == "Sounds";
        if (sound)
        {
            ASSERT_LT(at, lines.size());
            const std::string& reason = lines[at++];
            EXPECT_NE(reason.find(target.string()), std::string::npos) << reason;
            size_t given = 0;
            for (size_t p = reason.find("(error "); p != std::string::npos;
                 p = reason.find("(error ", p + 1))
                ++given;
            EXPECT_EQ(given, 1u) << reason;
        }
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++], CopyLine(*it, target, sound ? "failed" : "successful"));
    }
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at++], "Done.");
    EXPECT_EQ(at, lines.size());
}

#ifndef _WIN32
// Names that differ only in case (a source folder on a file system that tells
// them apart) land on one game file, which holds the one copied last: the first
// installation goes from the last listed file to the first. However many files
// are copied at once, never the other.
TEST_F(FileInstallerTest, NamesThatDifferOnlyInCaseLeaveTheLastCopiedInTheGame)
{
    for (int i = 0; i < 40; ++i)
    {
        const std::string n = std::to_string(i);
        AddSource("Song" + n + ".wav", "upper " + n + std::string(20000, 'u'), 1000);
        AddSource("song" + n + ".wav", "lower " + n, 1000);
    }
    m_installer.Scan();
    wxArrayString failed;
    ASSERT_TRUE(m_installer.InstallFiles(failed));

    std::map<std::string, std::string> copiedLast;
    for (const std::string& name : DataListing())
        copiedLast.emplace(wxString(name).Lower().ToStdString(), name);
    ASSERT_EQ(copiedLast.size(), 40u);
    for (const auto& [lower, name] : copiedLast)
        EXPECT_EQ(zvtest::TempDir::Read(Game("Sounds/" + lower)),
                  zvtest::TempDir::Read(Client("files/" + name)))
            << lower;
}
#endif

TEST_F(FileInstallerTest, CatalogueMatchesStoredNameAndLandsLowerCased)
{
    AddSource("Catalogue.CATALOGUE", "new cat", 2000);
    WriteList(ListImage({{"catalogue.catalogue", 1000}}, {}));
    m_installer.Scan();
    ASSERT_TRUE(m_installer.m_filesChanged);
    wxArrayString failed;
    ASSERT_TRUE(m_installer.InstallFiles(failed));
    EXPECT_EQ(zvtest::TempDir::Read(Game("Catalogue/catalogue.catalogue")), "new cat");
    // The name as the folder lists it: on a file system that ignores case
    // (Windows) the other spelling would name the same file.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Game("Catalogue")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"catalogue.catalogue"});
    EXPECT_EQ(ReadList(), ListImage({{"catalogue.catalogue", 2000}}, {}));
}

TEST_F(FileInstallerTest, FileOfNoKnownKindIsSkippedNotFailed)
{
    AddSource("readme.txt", "hello", 1000);
    m_installer.Scan();
    wxArrayString failed;
    EXPECT_TRUE(m_installer.InstallFiles(failed));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(Lines()[1], SourcePath("readme.txt") +
                              " ---> no game folder takes files of this kind ...skipped");
    EXPECT_FALSE(std::filesystem::exists(Game("readme.txt")));
    EXPECT_FALSE(std::filesystem::exists("/readme.txt"));
    // Recorded, so it is not offered again at the next start.
    EXPECT_EQ(ReadList(), ListImage({{"readme.txt", 1000}}, {}));
    FileInstaller next(m_prompts);
    next.Scan();
    EXPECT_FALSE(next.m_filesChanged);
}

TEST_F(FileInstallerTest, InstallFileFollowsMachineCfgAndNeedsTheGameFolder)
{
    AddSource("pic.c16", "pic", 1000);
    m_dir.Write("game/machine.cfg", "\"Images Directory\" \"Pictures\"\r\n");
    std::filesystem::create_directories(Game("Pictures"));
    EXPECT_TRUE(m_installer.InstallFile("pic.c16"));
    EXPECT_EQ(zvtest::TempDir::Read(Game("Pictures/pic.c16")), "pic");

    g_gameDir = wxString(Game("missing").string());
    m_log.lines.clear();
    EXPECT_FALSE(m_installer.InstallFile("pic.c16"));
    EXPECT_TRUE(m_log.lines.empty());
}

// The stored script section: one file unchanged with two worlds, one changed, one gone.
TEST_F(FileInstallerTest, SyncScriptSectionKeepsWorldsOfUnchangedFilesOnly)
{
    AddSource("Drones.COS", "a", 3000);
    AddSource("virus.cos", "b", 3101);
    AddSource("new.cos", "c", 3200);
    AddSource("a.catalogue", "cat", 1000);
    std::vector<ListData> data = {{"a.catalogue", 1000}};
    WriteList(ListImage(data, {{"gone.cos", 1, {"old ship"}},
                               {"drones.cos", 3000, {"ship one", "ship \xe9two"}},
                               {"virus.cos", 3100, {"ship one"}}}));

    m_installer.Scan();
    EXPECT_TRUE(m_installer.m_scriptsChanged);
    EXPECT_FALSE(m_installer.m_filesChanged);
    std::vector<ListScript> expected;
    for (size_t j = 0; j < m_installer.m_scriptFiles.size(); ++j)
    {
        std::string name = m_installer.m_scriptFiles[j].ToStdString();
        if (name == "Drones.COS")
        {
            EXPECT_EQ(m_installer.m_worldLists[j].size(), 2u);
            EXPECT_EQ(m_installer.m_worldLists[j][1], wxString::FromUTF8("ship \xc3\xa9two"));
            expected.push_back({"drones.cos", 3000, {"ship one", "ship \xe9two"}});
        }
        else
        {
            EXPECT_TRUE(m_installer.m_worldLists[j].empty()) << name;
            expected.push_back({name, name == "virus.cos" ? 3101 : 3200, {}});
        }
    }

    m_installer.SyncScriptSection();
    EXPECT_EQ(ReadList(), ListImage(data, expected));
    EXPECT_FALSE(TempExists());
    EXPECT_TRUE(m_prompts.messages.empty());
}

TEST_F(FileInstallerTest, WrittenScriptSectionReadsBackLowerCased)
{
    AddSource("drones.cos", "a", 3000);
    WriteList(ListImage({}, {}));
    m_installer.Scan();
    m_installer.m_worldLists[0].Add("Ship One");

    ASSERT_TRUE(m_installer.RewriteScriptSection());
    EXPECT_EQ(ReadList(), ListImage({}, {{"drones.cos", 3000, {"ship one"}}}));

    FileInstaller next(m_prompts);
    next.Scan();
    ASSERT_EQ(next.m_worldLists.size(), 1u);
    EXPECT_EQ(next.m_worldLists[0][0], "ship one");
}

// A list from elsewhere: another format mark, a reserved field in use, stray bytes
// inside the data section and after the script section. A rewrite changes only the
// section it rewrites.
TEST_F(FileInstallerTest, RewritesKeepTheSectionTheyDoNotTouchByteForByte)
{
    AddSource("a.catalogue", "cat", 1000);
    AddSource("pic.c16", "new pic", 2001);
    AddSource("drones.cos", "a", 3000);
    const std::string head = zvtest::Le32(7) + zvtest::Le32(4 + 4 + 11 + 8 + 3) + zvtest::Le32(1) +
                             zvtest::Le32(11) + "a.catalogue" + zvtest::Le32(1000) +
                             zvtest::Le32(99) + "abc";
    const std::string scripts =
        zvtest::ScriptSectionImage({{"drones.cos", 3000, {"Ship One"}}}) + "tail";
    WriteList(head + scripts);

    // The script section is written afresh; the header and data section stay.
    m_installer.Scan();
    ASSERT_TRUE(m_installer.m_filesChanged);
    m_installer.SyncScriptSection();
    EXPECT_EQ(ReadList(), head + zvtest::ScriptSectionImage({{"drones.cos", 3000, {"Ship One"}}}));

    // The data section is written afresh; the script section goes over as it stood.
    WriteList(head + scripts);
    wxArrayString failed;
    ASSERT_TRUE(m_installer.InstallFiles(failed));
    std::vector<ListData> data;
    for (const std::string& name : DataListing())
        data.push_back({name, name == "pic.c16" ? 2001 : 1000});
    EXPECT_EQ(ReadList(), ListImage(data, {}).substr(0, ListImage(data, {}).size() - 4) + scripts);
}

struct NewScriptsCase
{
    const char* label;
    std::vector<std::vector<const char*>> worldLists;
    const char* world;
    bool expected;
};

void PrintTo(const NewScriptsCase& c, std::ostream* os)
{
    *os << c.label;
}

class HasNewScripts : public ::testing::TestWithParam<NewScriptsCase>
{
};

TEST_P(HasNewScripts, WhenSomeFileIsNotInTheWorld)
{
    const NewScriptsCase& c = GetParam();
    ScriptedPrompts prompts;
    FileInstaller installer(prompts);
    for (const auto& worlds : c.worldLists)
    {
        installer.m_worldLists.emplace_back();
        for (const char* world : worlds)
            installer.m_worldLists.back().Add(world);
    }
    EXPECT_EQ(installer.HasNewScripts(c.world), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HasNewScripts,
    ::testing::Values(NewScriptsCase{"NoScriptFiles", {}, "Ship", false},
                      NewScriptsCase{"EveryListNamesTheWorldInAnyCase",
                                     {{"ship one"}, {"other", "SHIP ONE"}},
                                     "Ship One",
                                     false},
                      NewScriptsCase{"OneListEmpty", {{"ship one"}, {}}, "ship one", true},
                      NewScriptsCase{
                          "OneListNamesOnlyOthers", {{"ship one"}, {"ship two"}}, "ship one", true},
                      NewScriptsCase{"StartupWorldNeverInAnyCase", {{}}, "STARTUP", false},
                      NewScriptsCase{"NameOnlyBeginningWithStartup", {{}}, "Startup 2", true}),
    [](const ::testing::TestParamInfo<NewScriptsCase>& info)
    { return std::string(info.param.label); });

TEST_F(FileInstallerTest, OpenFileListTempErrorShowsItsMessageAndClosesTheList)
{
    WriteList(ListImage({}, {}));
    // A folder in the temporary list's place can be neither created nor opened as a file.
    m_dir.Write("client/filelist.tmp/blocker", "x");
    wxLogNull quiet;
    wxFile list, temp;
    EXPECT_FALSE(m_installer.OpenFileList(list, &temp));
    EXPECT_FALSE(list.IsOpened());
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].caption, "File error");
    EXPECT_EQ(m_prompts.messages[0].text, "Could not open the tempfile:\n" +
                                              Client("filelist.tmp").string() +
                                              "\nMake sure you have read/write permissions.");
    EXPECT_EQ(m_prompts.messages[0].style, kExclamation);
    EXPECT_EQ(m_prompts.messages[0].parent, nullptr);
}

TEST_F(FileInstallerTest, UpdateThatCannotOpenTheListsStopsBeforeCopying)
{
    AddSource("pic.c16", "pic", 2000);
    WriteList(ListImage({{"pic.c16", 1000}}, {}));
    m_installer.Scan();
    m_dir.Write("client/filelist.tmp/blocker", "x");
    wxLogNull quiet;
    wxArrayString failed;
    EXPECT_FALSE(m_installer.InstallFiles(failed));
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(m_installer.m_filesChanged);
    EXPECT_FALSE(std::filesystem::exists(Game("Images/pic.c16")));
    EXPECT_EQ(ReadList(), ListImage({{"pic.c16", 1000}}, {}));
}

// Each platform keeps its own copy rule, the one wxCopyFile has there: Linux
// replaces a write-protected game file, Windows refuses a read-only one, so
// the file fails and the user hears that files are probably write-protected.
TEST_F(FileInstallerTest, WriteProtectedGameFileFollowsThePlatformsCopyRule)
{
    namespace fs = std::filesystem;
    AddSource("pic.c16", "new", 2000);
    WriteList(ListImage({{"pic.c16", 1000}}, {}));
    const fs::path target = m_dir.Write("game/Images/pic.c16", "old");
    const fs::perms writable =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(target, writable, fs::perm_options::remove);
#ifdef _WIN32
    if (std::ofstream(target, std::ios::app))
    {
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
        GTEST_SKIP() << "write protection does not stop this user (the superuser under Wine)";
    }
#endif
    m_installer.Scan();
    wxLogNull quiet;
    wxArrayString failed;
    m_installer.InstallFiles(failed);
    const std::string now = zvtest::TempDir::Read(target);
    // Writable again, or the folder could not be removed on Windows.
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
#ifdef _WIN32
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], "pic.c16");
    EXPECT_EQ(now, "old");
#else
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(now, "new");
#endif
}

TEST_F(FileInstallerTest, OpenFileListWithoutAListFailsSilently)
{
    wxFile list, temp;
    EXPECT_FALSE(m_installer.OpenFileList(list, &temp));
    EXPECT_TRUE(m_prompts.messages.empty());
    EXPECT_FALSE(TempExists());
}

TEST_F(FileInstallerTest, ReportFailuresTexts)
{
    wxArrayString none;
    m_installer.ReportFailures(nullptr, none);
    wxArrayString two;
    two.Add("pic.c16");
    two.Add("song.wav");
    m_installer.ReportFailures(reinterpret_cast<wxWindow*>(this), two);
    ASSERT_EQ(m_prompts.messages.size(), 2u);
    EXPECT_EQ(m_prompts.messages[0].caption, "Failed");
    EXPECT_EQ(m_prompts.messages[0].text, "Failed Update");
    EXPECT_EQ(m_prompts.messages[0].style, kExclamation);
    EXPECT_EQ(m_prompts.messages[1].caption, "Failed Update");
    EXPECT_EQ(m_prompts.messages[1].text,
              "Failed to update following files:\n  pic.c16\nsong.wav\nBefore these files are not "
              "updated the "
              "scripts\ncannot be updated either! Please check if those\nfiles are probably "
              "writeprotected.");
    EXPECT_EQ(m_prompts.messages[1].style, kExclamation);
    EXPECT_EQ(m_prompts.messages[1].parent, reinterpret_cast<wxWindow*>(this));
}

} // namespace
