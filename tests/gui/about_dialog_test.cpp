// The About dialog: its size from the banner and the system font, its drawn
// content, and the two link lines under the mouse. Links are opened through a
// recording opener; the dialog itself is answered through wxTEST_DIALOG.
#include "app/about_panel.h"
#include "app/about_settings.h"
#include "app/main_frame.h"
#include "dialog_expectations.h"
#include "platform/link_opener.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/image.h>

namespace
{

TEST(AboutFonts, FractionsOfTheSystemFontRoundedTowardZero)
{
    struct Case
    {
        int system, title, notice, text;
    };
    // 20 x 0.85 is 17 exactly; in doubles it falls just short of it.
    for (const Case& c : {Case{10, 15, 7, 8}, Case{20, 30, 15, 17}, Case{9, 13, 6, 7},
                          Case{13, 19, 9, 11}, Case{8, 12, 6, 6}})
    {
        const AboutFontSizes sizes = AboutFontSizesFor(c.system);
        EXPECT_EQ(sizes.title, c.title) << c.system;
        EXPECT_EQ(sizes.notice, c.notice) << c.system;
        EXPECT_EQ(sizes.text, c.text) << c.system;
    }
    const wxFont link = AboutFont(8, false, true);
    EXPECT_EQ(link.GetPointSize(), 8);
    EXPECT_EQ(link.GetFamily(), wxFONTFAMILY_SWISS);
    EXPECT_EQ(link.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(link.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_TRUE(link.GetUnderlined());
    EXPECT_EQ(AboutFont(15, true, false).GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_FALSE(AboutFont(15, true, false).GetUnderlined());
}

// A system font of 10 points for the dialog; the system's own afterwards.
class TenPointFont
{
  public:
    TenPointFont() { OverrideAboutSystemPointSize(10); }
    ~TenPointFont() { OverrideAboutSystemPointSize(0); }
};

// Links are recorded instead of handed to the desktop.
class RecordedLinks
{
  public:
    RecordedLinks()
    {
        m_previous = zv::ReplaceLinkOpener([this](const wxString& target, zv::LinkKind kind)
                                           { opened.emplace_back(target, kind); });
    }
    ~RecordedLinks() { zv::ReplaceLinkOpener(m_previous); }
    std::vector<std::pair<wxString, zv::LinkKind>> opened;

  private:
    zv::LinkOpener m_previous;
};

// The rows of the panel's content that are not its background, drawn on a
// picture taller than the panel so that nothing drawn below it is cut off.
std::pair<int, int> InkRows(AboutPanel& panel)
{
    const wxSize size = panel.GetSize();
    wxBitmap bitmap(size.x, size.y + 200);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(panel.GetBackgroundColour()));
    dc.Clear();
    panel.DrawContent(dc);
    dc.SelectObject(wxNullBitmap);
    const wxImage picture = bitmap.ConvertToImage();
    const wxColour back = panel.GetBackgroundColour();
    int first = -1;
    int last = -1;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (picture.GetRed(x, y) != back.Red() || picture.GetGreen(x, y) != back.Green() ||
                picture.GetBlue(x, y) != back.Blue())
            {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

// What the player sees of the dialog, checked while it is up.
class ExpectAbout : public wxExpectModalBase<wxDialog, ExpectAbout>
{
  public:
    explicit ExpectAbout(wxWindow* frame) : m_frame(frame) {}

  protected:
    int OnInvoked(wxDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), "About");
        EXPECT_EQ(dialog->GetParent(), m_frame);
        const long frameStyles = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER |
                                 wxMINIMIZE_BOX | wxMAXIMIZE_BOX;
        EXPECT_EQ(dialog->GetWindowStyleFlag() & frameStyles, wxCAPTION);
        // The banner's width decides the width, whatever the caption and border take.
        const wxSize client = dialog->GetClientSize();
        EXPECT_EQ(client.x, 360 * 6 / 5 + 20);

        AboutPanel* panel = nullptr;
        for (wxWindow* child : dialog->GetChildren())
            if (auto* p = dynamic_cast<AboutPanel*>(child))
                panel = p;
        EXPECT_TRUE(panel);
        auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
        EXPECT_TRUE(ok);
        if (panel)
        {
            EXPECT_EQ(panel->GetPosition(), wxPoint(5, 5));
            EXPECT_EQ(panel->GetSize(), wxSize(client.x - 10, client.y - 50));
            EXPECT_EQ(panel->GetBackgroundColour(), wxColour(30, 120, 30));
            EXPECT_EQ(panel->m_contentWidth, client.x - 10);
            // Measured before any paint: the links are found from the start.
            EXPECT_GT(panel->m_lineHeight, 0);
            EXPECT_GT(panel->m_linkWidth, 0);
            EXPECT_GT(panel->m_mailTop, panel->m_linkTop);
            EXPECT_GT(panel->m_linkTop, 99);
            // Every drawn row, the last contributors' line included, lies inside
            // the panel.
            const auto [first, last] = InkRows(*panel);
            EXPECT_GE(first, 0) << "nothing drawn";
            EXPECT_LT(last, panel->GetSize().y) << "the content runs out of the panel";
            if (ok)
            {
                EXPECT_GT(ok->GetPosition().y, panel->GetRect().GetBottom())
                    << "the button lies below the panel";
            }
        }
        if (ok)
        {
            EXPECT_EQ(ok->GetParent(), dialog);
            EXPECT_EQ(ok->GetLabel(), "Ok");
            EXPECT_EQ(ok->GetPosition(), wxPoint(client.x / 2 - 35, client.y - 35));
            EXPECT_EQ(ok->GetSize(), wxSize(70, 25));
        }
        ++m_calls;
        return wxID_OK;
    }

  public:
    mutable int m_calls = 0;

  private:
    wxWindow* m_frame;
};

class AboutCommand : public guitest::WindowFixture
{
  protected:
    void About()
    {
        zvtest::GtestModalHook hook;
        ExpectAbout about(m_frame);
        hook.AddExpectation(about);
        m_frame->Disable();
        wxCommandEvent command(wxEVT_MENU, wxID_ABOUT);
        m_frame->ProcessWindowEvent(command);
        hook.CheckUnmetExpectations();
        EXPECT_EQ(about.m_calls, 1);
    }
};

TEST_F(AboutCommand, ContentFitsTheDialogAtEverySystemFontSize)
{
    RecordedLinks links;
    ASSERT_EQ(AboutBanner().GetSize(), wxSize(360, 99));
    EXPECT_TRUE(AboutBanner().GetMask());
    for (int points : {8, 10, 13, 20})
    {
        SCOPED_TRACE(points);
        OverrideAboutSystemPointSize(points);
        About();
        EXPECT_TRUE(m_frame->IsEnabled()) << "the main window takes input again";
    }
    OverrideAboutSystemPointSize(0);
    EXPECT_TRUE(links.opened.empty());
}

// The rows of the desktop (the root window) from its top left corner, where a
// drawing through a window not yet on the screen lands under GTK.
wxImage DesktopCorner()
{
    wxYield();
    wxScreenDC screen;
    wxBitmap shot(640, 480);
    wxMemoryDC dc(shot);
    dc.Blit(0, 0, 640, 480, &screen, 0, 0);
    dc.SelectObject(wxNullBitmap);
    return shot.ConvertToImage();
}

TEST_F(AboutCommand, LeavesTheDesktopAsItWas)
{
    TenPointFont tenPoints;
    const wxImage before = DesktopCorner();
    About();
    const wxImage after = DesktopCorner();
    ASSERT_EQ(before.GetSize(), after.GetSize());
    int changed = 0;
    for (int y = 0; y < before.GetHeight(); ++y)
        for (int x = 0; x < before.GetWidth(); ++x)
            changed += before.GetRed(x, y) != after.GetRed(x, y) ||
                       before.GetGreen(x, y) != after.GetGreen(x, y) ||
                       before.GetBlue(x, y) != after.GetBlue(x, y);
    EXPECT_EQ(changed, 0) << "pixels of the desktop changed by opening and closing About";
}

// --- the panel ------------------------------------------------------------------

class AboutPanelTest : public ::testing::Test
{
  protected:
    static constexpr int kWidth = 452;
    static constexpr int kHeight = 420;

    void SetUp() override
    {
        m_parent = new wxDialog(nullptr, wxID_ANY, "About", wxDefaultPosition,
                                wxSize(kWidth, kHeight), wxCAPTION);
        m_panel = new AboutPanel(m_parent, kWidth, kHeight);
        m_picture = Draw();
    }
    void TearDown() override { m_parent->Destroy(); }

    // The content as DrawContent leaves it on the panel's background.
    wxImage Draw()
    {
        wxBitmap bitmap(m_panel->GetSize());
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(m_panel->GetBackgroundColour()));
        dc.Clear();
        m_panel->DrawContent(dc);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    void Mouse(wxEventType type, wxPoint at)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(m_panel);
        m_panel->ProcessWindowEvent(event);
    }
    bool Hand() const { return m_panel->GetCursor().IsOk(); }

    // Points on the link lines.
    int Half() const { return m_panel->m_contentWidth / 2; }
    wxPoint OnWeb() const
    {
        return {Half() + m_panel->m_linkWidth / 2 - 1, m_panel->m_linkTop + 2};
    }
    wxPoint OnMail() const { return {Half(), m_panel->m_mailTop + 2}; }
    wxPoint Elsewhere() const { return {Half(), m_panel->m_linkTop - 1}; }

    TenPointFont m_tenPoints;
    RecordedLinks m_links;
    wxDialog* m_parent = nullptr;
    AboutPanel* m_panel = nullptr;
    wxImage m_picture;
};

TEST_F(AboutPanelTest, LinkAreasMeasuredInTheUnderlinedTextFont)
{
    const wxFont link = AboutFont(8, false, true);
    int width = 0;
    int height = 0;
    m_panel->GetTextExtent(AboutWebLinkText(), &width, &height, nullptr, nullptr, &link);
    EXPECT_EQ(m_panel->m_linkWidth, width);
    m_panel->GetTextExtent(AboutMailLinkText(), &width, &height, nullptr, nullptr, &link);
    EXPECT_EQ(m_panel->m_mailWidth, width);
    EXPECT_EQ(m_panel->m_lineHeight, height);
    // The mail line is three lines of text below the web line.
    EXPECT_EQ(m_panel->m_mailTop - m_panel->m_linkTop, 3 * height);

    EXPECT_EQ(AboutWebLinkText(), wxString("Fennwick at ") + kAboutWebPage);
    EXPECT_TRUE(AboutWebTarget().EndsWith("/index.htm"));
    EXPECT_EQ(AboutMailLinkText(),
              wxString(kAboutMail) + " (" + wxString::FromUTF8(kAboutNickname) + ")");
}

struct CursorCase
{
    const char* where;
    int dx; // from the web line's right end (or the mail line's middle)
    int dy; // from the line's top
    bool mail;
    bool hand;
};

TEST_F(AboutPanelTest, HandOnlyOverTheLinkLines)
{
    const int h = m_panel->m_lineHeight;
    const CursorCase cases[] = {
        {"right half of the web line", -1, 2, false, true},
        {"right end of the web line", 0, 0, false, true},
        {"just past its right end", 1, 2, false, false},
        {"just above the web line", -1, -1, false, false},
        {"its last row", -1, h, false, true},
        {"just below it", -1, h + 1, false, false},
        {"middle of the mail line", 0, h / 2, true, true},
        {"just above the mail line", 0, -1, true, false},
    };
    for (const CursorCase& c : cases)
    {
        const wxPoint at =
            c.mail ? wxPoint(Half() + c.dx, m_panel->m_mailTop + c.dy)
                   : wxPoint(Half() + m_panel->m_linkWidth / 2 + c.dx, m_panel->m_linkTop + c.dy);
        // Every mouse event sets the cursor, not only motion.
        for (wxEventType type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_MOUSEWHEEL})
        {
            Mouse(wxEVT_MOTION, c.hand ? Elsewhere() : OnMail());
            ASSERT_NE(Hand(), c.hand) << "the cursor did not change before " << c.where;
            Mouse(type, at);
            EXPECT_EQ(Hand(), c.hand) << c.where << ", event " << type;
        }
    }
    // The left half of the web line as well.
    Mouse(wxEVT_MOTION, {Half() - m_panel->m_linkWidth / 2, m_panel->m_linkTop + 2});
    EXPECT_TRUE(Hand());
    Mouse(wxEVT_MOTION, {Half() - m_panel->m_linkWidth / 2 - 1, m_panel->m_linkTop + 2});
    EXPECT_FALSE(Hand());
    EXPECT_TRUE(m_links.opened.empty());
}

TEST_F(AboutPanelTest, ReleaseOverALinkOpensIt)
{
    // Pressed on the link, released elsewhere: nothing.
    Mouse(wxEVT_LEFT_DOWN, OnWeb());
    Mouse(wxEVT_LEFT_UP, Elsewhere());
    Mouse(wxEVT_LEFT_DOWN, OnMail());
    Mouse(wxEVT_LEFT_UP, {Half(), m_panel->m_mailTop + m_panel->m_lineHeight + 1});
    // Other buttons open nothing.
    Mouse(wxEVT_RIGHT_UP, OnWeb());
    Mouse(wxEVT_MIDDLE_UP, OnMail());
    EXPECT_TRUE(m_links.opened.empty());

    // Pressed elsewhere, released on the link: it opens.
    Mouse(wxEVT_LEFT_DOWN, Elsewhere());
    Mouse(wxEVT_LEFT_UP, OnWeb());
    Mouse(wxEVT_LEFT_DOWN, Elsewhere());
    Mouse(wxEVT_LEFT_UP, OnMail());
    ASSERT_EQ(m_links.opened.size(), 2u);
    EXPECT_EQ(m_links.opened[0].first, wxString::FromUTF8(kAboutWebPage));
    EXPECT_EQ(m_links.opened[0].second, zv::LinkKind::WebPage);
    EXPECT_EQ(m_links.opened[1].first, "mailto:" + wxString::FromUTF8(kAboutMail));
    EXPECT_EQ(m_links.opened[1].second, zv::LinkKind::Mail);
}

// The web line's area takes the mail line's height, whatever its own text measures.
TEST_F(AboutPanelTest, WebAreaIsAsHighAsTheMailLine)
{
    const int webHeight = m_panel->m_lineHeight;
    const wxPoint below{Half(), m_panel->m_linkTop + webHeight + 5};
    m_panel->m_lineHeight = webHeight + 6; // a mail line taller than the web line
    Mouse(wxEVT_LEFT_UP, below);
    EXPECT_TRUE(Hand());
    ASSERT_EQ(m_links.opened.size(), 1u);
    EXPECT_EQ(m_links.opened[0].second, zv::LinkKind::WebPage);

    m_panel->m_lineHeight = webHeight - 4; // and one shorter
    const wxPoint lowRow{Half(), m_panel->m_linkTop + webHeight - 2};
    Mouse(wxEVT_MOTION, lowRow);
    EXPECT_FALSE(Hand());
}

TEST_F(AboutPanelTest, ColoursAndLinesWhereTheyBelong)
{
    const int w = m_picture.GetWidth();
    const int h = m_picture.GetHeight();
    const auto inArea = [&](int x, int y, int top, int width)
    {
        return y >= top && y <= top + m_panel->m_lineHeight && x >= Half() - width / 2 - 1 &&
               x <= Half() + width / 2 + 1;
    };
    int webBlue = 0;
    int mailBlue = 0;
    int strayBlue = 0;
    int magenta = 0;
    int bannerPixels = 0;
    std::vector<int> greyRows;
    for (int y = 0; y < h; ++y)
    {
        bool greyRow = true;
        for (int x = 0; x < w; ++x)
        {
            const int r = m_picture.GetRed(x, y);
            const int g = m_picture.GetGreen(x, y);
            const int b = m_picture.GetBlue(x, y);
            if (r > 200 && b > 200 && g < 60)
                ++magenta;
            if (y >= 10 && y < 109 && (r != 30 || g != 120 || b != 30))
                ++bannerPixels;
            // The link colour, RGB(0,10,200), or its blend with the background.
            if (b > 90 && b > g + 40 && r < 40)
            {
                if (inArea(x, y, m_panel->m_linkTop, m_panel->m_linkWidth))
                    ++webBlue;
                else if (inArea(x, y, m_panel->m_mailTop, m_panel->m_mailWidth))
                    ++mailBlue;
                else
                    ++strayBlue;
            }
            // The grey pen, alone or blended with the background, runs from 5 to w - 5.
            if (x >= 6 && x <= w - 6 && r < 70)
                greyRow = false;
        }
        if (greyRow)
            greyRows.push_back(y);
    }
    EXPECT_EQ(magenta, 0) << "the banner's magenta is transparent";
    EXPECT_GT(bannerPixels, 1000);
    EXPECT_GT(webBlue, 20);
    EXPECT_GT(mailBlue, 20);
    EXPECT_EQ(strayBlue, 0);
    // Two lines: one above the text before the web link, one under the mail link.
    ASSERT_FALSE(greyRows.empty());
    std::vector<int> lines{greyRows[0]};
    for (std::size_t i = 1; i < greyRows.size(); ++i)
        if (greyRows[i] != greyRows[i - 1] + 1)
            lines.push_back(greyRows[i]);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[0], m_panel->m_linkTop - m_panel->m_lineHeight);
    EXPECT_GT(lines[1], m_panel->m_mailTop + m_panel->m_lineHeight);
    for (int y : lines)
    {
        EXPECT_LT(m_picture.GetRed(3, y), 70) << "line starts at 5";
        EXPECT_LT(m_picture.GetRed(w - 3, y), 70) << "line ends at w - 5";
    }
}

} // namespace
