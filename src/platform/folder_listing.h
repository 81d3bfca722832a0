// A folder's files with their modification times, in one pass over the folder.
#pragma once

#include <vector>
#include <wx/string.h>

namespace zv
{

struct ListedFile
{
    wxString name;
    // Seconds since 1970, as wxFileModificationTime gives them: -1 when the time
    // cannot be read or lies outside 1970 to 2038.
    long long modified = -1;
};

// The files of folder as wxDir lists them with wxDIR_FILES (everything but folders,
// a link counting as what it points to, and no hidden files), in the listing's
// order. Empty when the folder cannot be listed, which, as with wxDir, is not logged.
std::vector<ListedFile> ListFiles(const wxString& folder);

} // namespace zv
