// The About command: a modal dialog sized from the banner and the system font,
// its content drawn by AboutPanel.
#include "app/about_panel.h"
#include "app/main_frame.h"

#include <wx/button.h>
#include <wx/dcclient.h>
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

    wxDialog dialog(this, -1, "About", wxDefaultPosition, wxSize(width, height), wxCAPTION);
    // Whatever the caption and the border take, the client area is width x height.
    const wxSize client = dialog.GetClientSize();
    dialog.SetSize(2 * width - client.x, 2 * height - client.y);

    AboutPanel* panel = new AboutPanel(&dialog, width, height);
    new wxButton(&dialog, wxID_OK, "Ok", wxPoint(width / 2 - 35, height - 35), wxSize(70, 25));
    {
        // The link areas exist before the first paint, so the mouse finds them
        // from the moment the dialog shows.
        wxClientDC dc(panel);
        panel->PrepareDC(dc);
        dc.SetLogicalOrigin(0, 0);
        dc.Clear();
        panel->DrawContent(dc);
    }
    dialog.ShowModal();
    Enable();
}
