// The file system work under the installation: listing the source folder as the
// library lists it, and files that appear in the game or the backup in one step.
#include "platform/file_copy.h"
#include "platform/folder_listing.h"
#include "support/captured_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/dir.h>
#include <wx/filefn.h>

namespace
{

namespace fs = std::filesystem;
using zvtest::CapturedLog;
using zvtest::TempDir;

void SetModified(const fs::path& path, long long seconds)
{
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

struct Listed
{
    std::string name;
    long long modified;
    bool operator==(const Listed& other) const
    {
        return name == other.name && modified == other.modified;
    }
};

void PrintTo(const Listed& l, std::ostream* os)
{
    *os << l.name << " @" << l.modified;
}

// What the scan took before: wxDir with wxDIR_FILES, then each file's time.
std::vector<Listed> AsTheLibraryListsIt(const wxString& folder)
{
    std::vector<Listed> listed;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
         more = dir.GetNext(&name))
        listed.push_back({name.ToStdString(),
                          static_cast<long long>(wxFileModificationTime(folder + "/" + name))});
    return listed;
}

std::vector<Listed> Listing(const wxString& folder)
{
    std::vector<Listed> listed;
    for (const zv::ListedFile& file : zv::ListFiles(folder))
        listed.push_back({file.name.ToStdString(), file.modified});
    return listed;
}

// Everything a source folder may hold: what is no file (folders, a link to one,
// hidden names) stays out, a link counts as what it points to, and a time the
// library cannot give as 32 bits of seconds since 1970 is -1 — the same list, in
// the same order, as the library's.
TEST(SourceListing, IsTheLibrarysListingWithItsTimes)
{
    TempDir dir;
    const fs::path files = dir.path() / "files";
    const struct
    {
        const char* name;
        long long modified;
    } plain[] = {{"a.catalogue", 1000},    {"Pic.C16", 0},         {"last.wav", 2147483646},
                 {"past.wav", 2147483647}, {"before1970.blk", -5}, {"x.cos", 1234567890}};
    for (const auto& p : plain)
        SetModified(dir.Write("files/" + std::string(p.name), p.name), p.modified);
    fs::create_directories(files / "sub");
    dir.Write("files/.hidden.wav", "hidden");
    fs::create_symlink(files / "a.catalogue", files / "link.catalogue");
    fs::create_directory_symlink(files / "sub", files / "linked-folder");
    fs::create_symlink(files / "nothing-here", files / "dangling.wav");
    ASSERT_EQ(::mkfifo((files / "pipe.att").c_str(), 0600), 0);

    CapturedLog fromLibrary;
    const std::vector<Listed> expected = AsTheLibraryListsIt(wxString(files.string()));
    const std::vector<wxString> libraryLines = fromLibrary.lines;
    fromLibrary.lines.clear();
    const std::vector<Listed> listed = Listing(wxString(files.string()));

    EXPECT_EQ(listed, expected);
    ASSERT_EQ(listed.size(), std::size(plain) + 3); // the link, the dangling link, the pipe
    for (const Listed& l : listed)
    {
        if (l.name == "past.wav" || l.name == "before1970.blk" || l.name == "dangling.wav")
        {
            EXPECT_EQ(l.modified, -1) << l.name;
        }
        if (l.name == "link.catalogue")
        {
            EXPECT_EQ(l.modified, 1000);
        }
    }
    // The dangling link's time cannot be read: the library says so, once, either way.
    EXPECT_EQ(fromLibrary.lines, libraryLines);
    EXPECT_EQ(fromLibrary.lines.size(), 1u);
}

TEST(SourceListing, AFolderThatCannotBeListedGivesNothing)
{
    TempDir dir;
    CapturedLog log;
    EXPECT_TRUE(zv::ListFiles(wxString((dir.path() / "missing").string())).empty());
    EXPECT_TRUE(log.lines.empty()) << "wxDir says nothing either";
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

wxString Wx(const fs::path& path)
{
    return wxString(path.string());
}

// A new game file appears whole under its name, with the source's permissions
// and no other name left in its folder; where a file is already there, or the
// folder is missing, nothing changes and nothing is logged, and the caller
// replaces through another name.
TEST(NewFile, AppearsWholeOrNotAtAll)
{
    TempDir dir;
    const std::string bytes(300000, 'b');
    const fs::path source = dir.Write("files/song.wav", bytes);
    ::chmod(source.c_str(), 0751);
    fs::create_directories(dir.path() / "game");
    const fs::path there = dir.Write("game/there.wav", "the game's own");
    CapturedLog log;

    ASSERT_TRUE(zv::CopyToNewFile(Wx(source), Wx(dir.path() / "game" / "song.wav")));
    EXPECT_EQ(TempDir::Read(dir.path() / "game" / "song.wav"), bytes);
    struct stat info;
    ASSERT_EQ(::stat((dir.path() / "game" / "song.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0751u);

    EXPECT_FALSE(zv::CopyToNewFile(Wx(source), Wx(there)));
    EXPECT_EQ(TempDir::Read(there), "the game's own");
    EXPECT_FALSE(zv::CopyToNewFile(Wx(source), Wx(dir.path() / "missing" / "song.wav")));
    EXPECT_FALSE(zv::CopyToNewFile(Wx(dir.path() / "files" / "none.wav"),
                                   Wx(dir.path() / "game" / "none.wav")));

    EXPECT_EQ(Names(dir.path() / "game"), (std::vector<std::string>{"song.wav", "there.wav"}));
    EXPECT_TRUE(log.lines.empty());
}

// A kept original shares the game file's bytes when the backup lies on the same
// file system, and is a copy of its own on another one; either way it appears in
// one step, and a kept copy already there is left to the caller.
TEST(NewFile, AKeptOriginalIsASecondNameOrACopy)
{
    TempDir game;
    const fs::path original = game.Write("Images/pic.c16", std::string(200000, 'o'));
    struct stat originalInfo, keptInfo;
    ASSERT_EQ(::stat(original.c_str(), &originalInfo), 0);

    TempDir beside;
    const fs::path keptBeside = beside.path() / "pic.c16";
    ASSERT_TRUE(zv::KeepAsNewFile(Wx(original), Wx(keptBeside)));
    ASSERT_EQ(::stat(keptBeside.c_str(), &keptInfo), 0);
    EXPECT_EQ(keptInfo.st_ino, originalInfo.st_ino);
    EXPECT_FALSE(zv::KeepAsNewFile(Wx(original), Wx(keptBeside)));

    TempDir elsewhere(fs::is_directory("/dev/shm") ? fs::path("/dev/shm")
                                                   : fs::temp_directory_path());
    struct stat elsewhereInfo;
    ASSERT_EQ(::stat(elsewhere.str().c_str(), &elsewhereInfo), 0);
    if (elsewhereInfo.st_dev == originalInfo.st_dev)
        GTEST_SKIP() << "no second file system to keep a copy on";
    const fs::path keptElsewhere = elsewhere.path() / "pic.c16";
    ASSERT_TRUE(zv::KeepAsNewFile(Wx(original), Wx(keptElsewhere)));
    EXPECT_EQ(TempDir::Read(keptElsewhere), TempDir::Read(original));
    EXPECT_EQ(Names(elsewhere.path()), (std::vector<std::string>{"pic.c16"}));
}

// Between two file systems the kernel cannot copy within one: a file of several
// megabytes still arrives byte for byte.
TEST(CopyBetweenFileSystems, KeepsEveryByte)
{
    TempDir disk;
    TempDir memory(fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 + i / 4096);
    const fs::path source = memory.Write("files/big.wav", bytes);
    fs::create_directories(disk.path() / "Sounds");
    const fs::path target = disk.path() / "Sounds" / "big.wav";
    disk.Write("Sounds/big.wav", "an older, shorter file");

    ASSERT_TRUE(zv::CopyFileReplacing(Wx(source), Wx(target)));
    EXPECT_EQ(TempDir::Read(target), bytes);
    ASSERT_TRUE(zv::CopyToNewFile(Wx(source), Wx(disk.path() / "Sounds" / "new.wav")));
    EXPECT_EQ(TempDir::Read(disk.path() / "Sounds" / "new.wav"), bytes);
}

} // namespace
