#include "platform/link_opener.h"

#include <wx/utils.h>

namespace zv
{

// The desktop's handler takes "mailto:" targets as well as web addresses.
void OpenWithDesktop(const wxString& target, LinkKind)
{
    wxLaunchDefaultBrowser(target);
}

} // namespace zv
