#include "platform/file_replace.h"

#include <wx/file.h>
#include <wx/log.h>

namespace zv
{

bool FlushFileToDisk(const wxString& path)
{
    // Opened for writing: Windows only flushes through a handle with write access.
    wxLogNull quiet;
    wxFile file;
    if (!file.Open(path, wxFile::read_write))
        return false;
    return file.Flush();
}

} // namespace zv
