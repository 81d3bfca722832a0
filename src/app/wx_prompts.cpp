#include "app/wx_prompts.h"

#include <wx/dirdlg.h>
#include <wx/msgdlg.h>

int WxPrompts::Message(wxWindow* parent, const wxString& caption, const wxString& text, long style)
{
    // Without an icon flag wxWidgets picks one (information, or a question mark
    // for Yes/No); a box given without an icon must have none.
    if ((style & wxICON_MASK) == 0)
        style |= wxICON_NONE;
    wxMessageDialog box(parent, text, caption, style);
    const int answer = box.ShowModal();
    // wxGTK answers Esc and the close button with wxID_CANCEL even where there is
    // no Cancel button. Without one, closing a box is its mildest answer: a box
    // with only OK can only be acknowledged, as on Windows, and closing a Yes/No
    // box must never read as anything but No.
    if (answer != wxID_CANCEL || (style & wxCANCEL) != 0)
        return answer;
    return (style & wxYES_NO) != 0 ? wxID_NO : wxID_OK;
}

bool WxPrompts::ChooseFolder(wxWindow* parent, const wxString& message, wxString& path)
{
    wxDirDialog chooser(parent, message, path, 0);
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
