#include "app/about_panel.h"

#include "app/about_settings.h"
#include "platform/link_opener.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "resources/about_banner.xpm"

// clang-format off
wxBEGIN_EVENT_TABLE(AboutPanel, wxPanel)
    EVT_PAINT(AboutPanel::OnPaint)
    EVT_MOUSE_EVENTS(AboutPanel::OnMouse)
wxEND_EVENT_TABLE()
// clang-format on

namespace
{

int g_pointSizeOverride = 0;

const wxColour kTitleColour(0, 180, 0);
const wxColour kTextColour(0, 255, 0);
const wxColour kLinkColour(0, 10, 200);

// The build settings are UTF-8 whatever the user's locale.
wxString Setting(const char* text)
{
    return wxString::FromUTF8(text);
}

// The width and height of text in font, as the panel measures it.
wxSize Extent(const wxWindow& window, const wxString& text, const wxFont& font)
{
    int width = 0;
    int height = 0;
    window.GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
    return wxSize(width, height);
}

} // namespace

AboutFontSizes AboutFontSizesFor(int systemPoints)
{
    // Integer arithmetic: 0.85 has no exact binary form, and 20 * 0.85 in
    // doubles falls just short of 17.
    return {systemPoints * 3 / 2, systemPoints * 3 / 4, systemPoints * 85 / 100};
}

int AboutSystemPointSize()
{
    if (g_pointSizeOverride > 0)
        return g_pointSizeOverride;
    return wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT).GetPointSize();
}

void OverrideAboutSystemPointSize(int points)
{
    g_pointSizeOverride = points;
}

wxBitmap AboutBanner()
{
    wxBitmap banner(about_banner_xpm);
    banner.SetMask(new wxMask(banner, wxColour(255, 0, 255)));
    return banner;
}

wxFont AboutFont(int points, bool bold, bool underlined)
{
    return wxFont(wxFontInfo(points)
                      .Family(wxFONTFAMILY_SWISS)
                      .Style(wxFONTSTYLE_NORMAL)
                      .Bold(bold)
                      .Underlined(underlined));
}

wxString AboutWebLinkText()
{
    return "Fennwick at " + Setting(kAboutWebPage);
}

wxString AboutMailLinkText()
{
    return Setting(kAboutMail) + " (" + Setting(kAboutNickname) + ")";
}

wxString AboutWebTarget()
{
    return Setting(kAboutWebPage);
}

wxString AboutMailTarget()
{
    return "mailto:" + Setting(kAboutMail);
}

AboutPanel::AboutPanel(wxWindow* parent, int width, int height)
    : wxPanel(parent, wxID_ANY, wxPoint(5, 5), wxSize(width - 10, height - 50)),
      m_contentWidth(width - 10)
{
    SetBackgroundColour(wxColour(30, 120, 30));
}

void AboutPanel::DrawContent(wxDC& dc)
{
    const int w = m_contentWidth;
    const AboutFontSizes sizes = AboutFontSizesFor(AboutSystemPointSize());

    const wxBitmap banner = AboutBanner();
    dc.DrawBitmap(banner, (w - banner.GetWidth()) / 2, 10, true);
    int y = banner.GetHeight() + 15;

    wxFont font = AboutFont(sizes.title, true, false);
    dc.SetFont(font);
    dc.SetTextForeground(kTitleColour);
    const wxString title = "Zorvani Client v1.0";
    wxSize extent = Extent(*this, title, font);
    dc.DrawText(title, (w - extent.x) / 2, y);
    y += (extent.y * 3) / 2;

    font = AboutFont(sizes.notice, false, false);
    dc.SetFont(font);
    dc.SetTextForeground(kTextColour);
    const wxString notice = Setting(kAboutNotice);
    extent = Extent(*this, notice, font);
    dc.DrawText(notice, (w - extent.x) / 2, y);
    y += extent.y + 10;

    font = AboutFont(sizes.text, false, false);
    dc.SetFont(font);
    dc.SetPen(*wxGREY_PEN);
    dc.DrawLine(5, y, w - 5, y);
    y += 10;

    const wxString latest = "Check out for the latest version and other stuff:";
    extent = Extent(*this, latest, font);
    const int lineHeight = extent.y;
    dc.DrawText(latest, (w - extent.x) / 2, y);
    y += 3 * lineHeight;

    // The contact line goes below the web link's place: the link is drawn
    // afterwards, back between the two.
    const wxString contact = "For any problems with the Zorvani contact:";
    extent = Extent(*this, contact, font);
    dc.DrawText(contact, (w - extent.x) / 2, y);
    y -= (lineHeight / 2) * 3;

    font = AboutFont(sizes.text, false, true);
    dc.SetFont(font);
    dc.SetTextForeground(kLinkColour);

    m_linkTop = y;
    const wxString webLink = AboutWebLinkText();
    m_linkWidth = Extent(*this, webLink, font).x;
    dc.DrawText(webLink, (w - m_linkWidth) / 2, m_linkTop);
    y += 3 * lineHeight;

    m_mailTop = y;
    const wxString mailLink = AboutMailLinkText();
    extent = Extent(*this, mailLink, font);
    m_mailWidth = extent.x;
    m_lineHeight = extent.y;
    dc.DrawText(mailLink, w / 2 - m_mailWidth / 2, m_mailTop);
    y += lineHeight + 10;

    dc.DrawLine(5, y, w - 5, y);
    y += 10;

    font = AboutFont(sizes.text, false, false);
    dc.SetFont(font);
    dc.SetTextForeground(kTextColour);
    const wxString lines[] = {"Contributors of the Zorvani-Project:", Setting(kAboutContributors1),
                              Setting(kAboutContributors2)};
    for (const wxString& line : lines)
    {
        const int v = Extent(*this, line, font).x;
        dc.DrawText(line, w / 2 - v / 2, y);
        y += (lineHeight / 2) * 3;
    }
}

void AboutPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    dc.SetLogicalOrigin(0, 0);
    DrawContent(dc);
}

void AboutPanel::OnMouse(wxMouseEvent& event)
{
    wxClientDC dc(this);
    const wxPoint at = event.GetLogicalPosition(dc);
    const int half = m_contentWidth / 2;
    // Both areas are as high as the mail line, whatever the web line measures.
    const auto over = [&](int top, int width)
    {
        return top <= at.y && at.y <= top + m_lineHeight && half - width / 2 <= at.x &&
               at.x <= half + width / 2;
    };
    if (over(m_linkTop, m_linkWidth))
    {
        SetCursor(wxCursor(wxCURSOR_HAND));
        if (event.LeftUp())
            zv::OpenLink(AboutWebTarget(), zv::LinkKind::WebPage);
    }
    else if (over(m_mailTop, m_mailWidth))
    {
        SetCursor(wxCursor(wxCURSOR_HAND));
        if (event.LeftUp())
            zv::OpenLink(AboutMailTarget(), zv::LinkKind::Mail);
    }
    else
    {
        SetCursor(wxNullCursor);
    }
}
