#include "platform/folder_listing.h"

#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <wx/filefn.h>

namespace zv
{

// wxDir and wxFileModificationTime would stat every file twice through its full path
// and build a wxFileName for each; thousands of source files make that most of a scan.
// Here each name is looked up once, relative to the open folder.
std::vector<ListedFile> ListFiles(const wxString& folder)
{
    std::vector<ListedFile> files;
    DIR* dir = ::opendir(folder.fn_str());
    if (!dir)
        return files;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir))
    {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue; // ".", ".." and the hidden files
        struct stat info;
        const bool found = ::fstatat(fd, name, &info, 0) == 0;
        if (found && S_ISDIR(info.st_mode))
            continue;
        ListedFile file;
        file.name = wxString(name, *wxConvFileName);
        if (found)
            file.modified = info.st_mtime >= 0 && info.st_mtime < INT32_MAX
                                ? static_cast<long long>(info.st_mtime)
                                : -1;
        else // a link to nothing: the library logs why, as it would have
            file.modified = wxFileModificationTime(folder + wxFILE_SEP_PATH + file.name);
        files.push_back(file);
    }
    ::closedir(dir);
    return files;
}

} // namespace zv
