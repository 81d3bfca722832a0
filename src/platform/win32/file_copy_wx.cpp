#include "platform/file_copy.h"

#include <windows.h>
#include <wx/log.h>

namespace zv
{

bool CopyFileReplacing(const wxString& source, const wxString& target)
{
    // A read-only target is left as it is, so CopyFile refuses it and the file
    // counts as failed: that is what wxCopyFile does on Windows, and the user
    // is then told the game's files are probably write-protected.
    if (!::CopyFileW(source.wc_str(), target.wc_str(), FALSE))
    {
        wxLogSysError("Failed to copy '%s' to '%s'", source, target);
        return false;
    }
    return true;
}

bool CopyToNewFile(const wxString&, const wxString&)
{
    // No file without a name here: the caller copies under another name and moves it.
    return false;
}

bool KeepCopy(const wxString& source, const wxString& target)
{
    // A plain copy: a read-only kept copy would refuse the next one, so it goes first.
    ::SetFileAttributesW(target.wc_str(), FILE_ATTRIBUTE_NORMAL);
    return CopyFileReplacing(source, target);
}

bool KeepAsNewFile(const wxString&, const wxString&)
{
    // No links here (a copy written over an existing target would change a linked
    // backup), and no file without a name: the caller copies and moves.
    return false;
}

} // namespace zv
