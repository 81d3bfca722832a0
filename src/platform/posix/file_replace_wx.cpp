#include "platform/file_replace.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <wx/filename.h>

namespace zv
{

bool ReplaceFileAtomically(const wxString& source, const wxString& target)
{
    if (::rename(source.fn_str(), target.fn_str()) != 0)
        return false;
    // The rename itself lives in the folder: sync it too, or a power cut may bring the old name
    // back.
    wxString folder = wxFileName(target).GetPath();
    if (folder.empty())
        folder = ".";
    int fd = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

bool MoveReplacing(const wxString& source, const wxString& target)
{
    return ::rename(source.fn_str(), target.fn_str()) == 0;
}

} // namespace zv
