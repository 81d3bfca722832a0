// The About command: a modal dialog sized from the banner and the system font,
// its content drawn by AboutPanel.
#include "app/about_panel.h"
#include "app/main_frame.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/dialog.h>

void MainFrame::OnAbout(wxCommandEvent&)
{
    const wxBitmap banner = AboutBanner();
    const AboutFontSizes sizes = AboutFontSizesFor(AboutSystemPointSize());
    const auto heightOf = [this](const wxString& text, int points)
    {
        const wxFont font = AboutFont(points, false, false);
        int width = 0;
        int height = 0;
        GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
        return height;
    };
    const int width = banner.GetWidth() * 6 / 5 + 20;
    int height = banner.GetHeight() * 6 / 5 + 5;
    height += (heightOf("Zorvani Client", sizes.title) / 2) * 3;
    height += (heightOf("Bg", sizes.notice) / 2) * 3;
    height += (heightOf("Bg", sizes.text) / 2) * 24 + 50;
    // The formula above leaves the last contributors' line half outside the
    // panel: the dialog takes at least what its content measures, 5 pixels of
    // room under it, and the 50 the panel leaves for the button.
    height = std::max(height, ArrangeAbout(*this, width - 10).bottom + 5 + 50);

    wxDialog dialog(this, -1, "About", wxDefaultPosition, wxSize(width, height), wxCAPTION);
    // Whatever the caption and the border take, the client area is width x height.
    const wxSize client = dialog.GetClientSize();
    dialog.SetSize(2 * width - client.x, 2 * height - client.y);

    // The panel measures its content as it is made, so the mouse finds the links
    // from the moment the dialog shows; it draws only when it is painted (a
    // drawing before the dialog is on the screen lands on the desktop).
    new AboutPanel(&dialog, width, height);
    new wxButton(&dialog, wxID_OK, "Ok", wxPoint(width / 2 - 35, height - 35), wxSize(70, 25));
    dialog.ShowModal();
    Enable();
}
