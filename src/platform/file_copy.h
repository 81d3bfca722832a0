// Copying one file over another, as fast as the system allows.
#pragma once

#include <wx/string.h>

namespace zv
{

// Copies source to target, replacing an existing target and giving it the
// source's permissions, as wxCopyFile does on each platform: on POSIX a
// write-protected target is replaced, on Windows a read-only one is refused.
// Logs the system's reason and returns false on failure.
bool CopyFileReplacing(const wxString& source, const wxString& target);

// Gives source's bytes a second name at target, replacing a target that exists: a
// hard link where the file system allows it (no bytes move), else a copy. Only for
// a source that is afterwards replaced whole (CopyFileReplacing, MoveReplacing)
// rather than written into, since a link shares the file. False on failure.
bool KeepCopy(const wxString& source, const wxString& target);

} // namespace zv
