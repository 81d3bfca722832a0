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

// Copies source to target, which does not exist yet, with the permissions
// CopyFileReplacing gives, so that the target appears in one step with all its
// bytes: a program killed at any moment leaves no file or the whole one. False when
// the target exists or the system cannot do this; then nothing was changed or
// logged, and replacing through a file of another name is the way.
bool CopyToNewFile(const wxString& source, const wxString& target);

// Gives source's bytes a second name at target, replacing a target that exists: a
// hard link where the file system allows it (no bytes move), else a copy. Only for
// a source that is afterwards replaced whole (CopyFileReplacing, MoveReplacing)
// rather than written into, since a link shares the file. False on failure.
bool KeepCopy(const wxString& source, const wxString& target);

// KeepCopy for a target that does not exist yet, in one step: a second name where
// the file system allows it, else CopyToNewFile. False when the target exists or
// neither can be done; then nothing was changed or logged.
bool KeepAsNewFile(const wxString& source, const wxString& target);

} // namespace zv
