#include "platform/folder_listing.h"

#include <wx/dir.h>
#include <wx/filefn.h>

namespace zv
{

std::vector<ListedFile> ListFiles(const wxString& folder)
{
    std::vector<ListedFile> files;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
         more = dir.GetNext(&name))
        files.push_back({name, static_cast<long long>(
                                   wxFileModificationTime(folder + wxFILE_SEP_PATH + name))});
    return files;
}

} // namespace zv
