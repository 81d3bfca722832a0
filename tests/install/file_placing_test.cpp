// The file system work under the installation: listing the source folder as the
// library lists it.
#include "platform/folder_listing.h"
#include "support/captured_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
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

} // namespace
