// Replacing a file so that a crash at any moment leaves either the old or the
// new file in place, never neither and never a mixture.
#pragma once

#include <wx/string.h>

namespace zv
{

// Forces the file's written contents to the disk; false when it cannot be opened or flushed.
bool FlushFileToDisk(const wxString& path);

// Puts source in the place of target in one step (rename / MoveFileEx), replacing an
// existing target; source is gone afterwards. False, with both files untouched, on failure.
bool ReplaceFileAtomically(const wxString& source, const wxString& target);

// The same step without waiting for the disk: a program killed at any moment leaves
// the old or the new file, and thousands of files cost no more than a copy does.
bool MoveReplacing(const wxString& source, const wxString& target);

} // namespace zv
