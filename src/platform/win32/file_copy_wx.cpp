#include "platform/file_copy.h"

#include <windows.h>
#include <wx/log.h>

namespace zv
{

bool CopyFileReplacing(const wxString& source, const wxString& target)
{
    // A read-only target would make CopyFile refuse; wxCopyFile clears the flag first too.
    DWORD attributes = ::GetFileAttributesW(target.wc_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(target.wc_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!::CopyFileW(source.wc_str(), target.wc_str(), FALSE))
    {
        wxLogSysError("Failed to copy '%s' to '%s'", source, target);
        return false;
    }
    return true;
}

} // namespace zv
