// Copying one file over another, as fast as the system allows.
#pragma once

#include <wx/string.h>

namespace zv
{

// Copies source to target, replacing an existing target (even a write-protected
// one, as wxCopyFile does) and giving it the source's permissions. Logs the
// system's reason and returns false on failure.
bool CopyFileReplacing(const wxString& source, const wxString& target);

} // namespace zv
