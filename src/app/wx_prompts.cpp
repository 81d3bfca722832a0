#include "app/wx_prompts.h"

#include <wx/dirdlg.h>
#include <wx/msgdlg.h>

int WxPrompts::Message(wxWindow* parent, const wxString& caption, const wxString& text, long style)
{
    wxMessageDialog box(parent, text, caption, style);
    return box.ShowModal();
}

bool WxPrompts::ChooseFolder(wxWindow* parent, const wxString& message, wxString& path)
{
    wxDirDialog chooser(parent, message, wxEmptyString, 0);
    // Anything but OK is no choice: a chooser that could not be shown must not
    // count as an empty folder picked.
    if (chooser.ShowModal() != wxID_OK)
        return false;
    path = chooser.GetPath();
    return true;
}

Prompts& AppPrompts()
{
    static WxPrompts prompts;
    return prompts;
}
