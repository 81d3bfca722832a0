#include "app/about_panel.h"

#include "app/about_settings.h"
#include "platform/link_opener.h"

#include <algorithm>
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

// The width and height of text in font, as the window measures it.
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

AboutLayout ArrangeAbout(const wxWindow& measurer, int contentWidth)
{
    const int w = contentWidth;
    const AboutFontSizes sizes = AboutFontSizesFor(AboutSystemPointSize());
    AboutLayout layout;
    const auto place =
        [&](const wxString& text, const wxFont& font, const wxColour& colour, int x, int y)
    {
        layout.texts.push_back({text, font, colour, wxPoint(x, y)});
        layout.bottom = std::max(layout.bottom, y + Extent(measurer, text, font).y);
    };

    const wxBitmap banner = AboutBanner();
    layout.banner = wxPoint((w - banner.GetWidth()) / 2, 10);
    int y = banner.GetHeight() + 15;

    wxFont font = AboutFont(sizes.title, true, false);
    const wxString title = wxString("Zorvani Client v") + kAboutVersion;
    wxSize extent = Extent(measurer, title, font);
    place(title, font, kTitleColour, (w - extent.x) / 2, y);
    y += (extent.y * 3) / 2;

    font = AboutFont(sizes.notice, false, false);
    const wxString notice = Setting(kAboutNotice);
    extent = Extent(measurer, notice, font);
    place(notice, font, kTextColour, (w - extent.x) / 2, y);
    y += extent.y + 10;

    font = AboutFont(sizes.text, false, false);
    layout.rules[0] = y;
    y += 10;

    const wxString latest = "Check out for the latest version and other stuff:";
    extent = Extent(measurer, latest, font);
    const int lineHeight = extent.y;
    place(latest, font, kTextColour, (w - extent.x) / 2, y);
    y += 3 * lineHeight;

    // The contact line goes below the web link's place: the link is drawn
    // afterwards, back between the two.
    const wxString contact = "For any problems with the Zorvani contact:";
    extent = Extent(measurer, contact, font);
    place(contact, font, kTextColour, (w - extent.x) / 2, y);
    y -= (lineHeight / 2) * 3;

    font = AboutFont(sizes.text, false, true);
    layout.linkTop = y;
    const wxString webLink = AboutWebLinkText();
    layout.linkWidth = Extent(measurer, webLink, font).x;
    place(webLink, font, kLinkColour, (w - layout.linkWidth) / 2, layout.linkTop);
    y += 3 * lineHeight;

    layout.mailTop = y;
    const wxString mailLink = AboutMailLinkText();
    extent = Extent(measurer, mailLink, font);
    layout.mailWidth = extent.x;
    layout.lineHeight = extent.y;
    place(mailLink, font, kLinkColour, w / 2 - layout.mailWidth / 2, layout.mailTop);
    y += lineHeight + 10;

    layout.rules[1] = y;
    layout.bottom = std::max(layout.bottom, y + 1);
    y += 10;

    font = AboutFont(sizes.text, false, false);
    const wxString lines[] = {"Contributors of the Zorvani-Project:", Setting(kAboutContributors1),
                              Setting(kAboutContributors2)};
    for (const wxString& line : lines)
    {
        const int v = Extent(measurer, line, font).x;
        place(line, font, kTextColour, w / 2 - v / 2, y);
        y += (lineHeight / 2) * 3;
    }
    return layout;
}

AboutPanel::AboutPanel(wxWindow* parent, int width, int height)
    : wxPanel(parent, wxID_ANY, wxPoint(5, 5), wxSize(width - 10, height - 50)),
      m_contentWidth(width - 10)
{
    SetBackgroundColour(wxColour(30, 120, 30));
    Arrange();
}

void AboutPanel::Arrange()
{
    m_layout = ArrangeAbout(*this, m_contentWidth);
    m_linkTop = m_layout.linkTop;
    m_mailTop = m_layout.mailTop;
    m_linkWidth = m_layout.linkWidth;
    m_mailWidth = m_layout.mailWidth;
    m_lineHeight = m_layout.lineHeight;
}

void AboutPanel::DrawContent(wxDC& dc)
{
    Arrange();
    dc.DrawBitmap(AboutBanner(), m_layout.banner, true);
    dc.SetPen(*wxGREY_PEN);
    for (int rule : m_layout.rules)
        dc.DrawLine(5, rule, m_contentWidth - 5, rule);
    for (const AboutLayout::Text& text : m_layout.texts)
    {
        dc.SetFont(text.font);
        dc.SetTextForeground(text.colour);
        dc.DrawText(text.text, text.at);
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
