// The About dialog's content, drawn rather than built of controls: the banner,
// the version, the maker's notice, two link lines (the web page and a new mail
// to the contact) and the contributors, green on green.
#pragma once

#include <vector>
#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/panel.h>

class wxDC;

// The point sizes of the dialog's fonts, fractions of the system font's size
// rounded toward zero: 1.5 for the title, 0.75 for the notice, 0.85 for the rest.
struct AboutFontSizes
{
    int title;
    int notice;
    int text;
};
AboutFontSizes AboutFontSizesFor(int systemPoints);

// The size the fonts are fractions of: the system font's, unless a test has put
// another in its place. The library offers no way to set the system font.
int AboutSystemPointSize();
// Puts a size in place of the system font's; 0 gives the system's back.
void OverrideAboutSystemPointSize(int points);

// The banner, 360x99, with its magenta made transparent.
wxBitmap AboutBanner();

// One of the dialog's fonts: Swiss family, upright.
wxFont AboutFont(int points, bool bold, bool underlined);

// The two link lines as the dialog shows them, and what they open.
wxString AboutWebLinkText();
wxString AboutMailLinkText();
wxString AboutWebTarget();
wxString AboutMailTarget();

// Where everything of the content goes, in the panel's coordinates, measured
// with measurer's text extents in the fonts it is drawn in; nothing is drawn.
struct AboutLayout
{
    struct Text
    {
        wxString text;
        wxFont font;
        wxColour colour;
        wxPoint at;
    };
    wxPoint banner;
    std::vector<Text> texts; // in drawing order
    int rules[2] = {0, 0};   // the grey lines' rows, from x 5 to width - 5
    int linkTop = 0;
    int mailTop = 0;
    int linkWidth = 0;
    int mailWidth = 0;
    int lineHeight = 0;
    int bottom = 0; // the first row below everything drawn
};
AboutLayout ArrangeAbout(const wxWindow& measurer, int contentWidth);

class AboutPanel : public wxPanel
{
  public:
    // width and height are the dialog's client size; the panel takes its place
    // 5 pixels in, leaving room for the Ok button below.
    AboutPanel(wxWindow* parent, int width, int height);

    // Measures the content and records where the links are; the constructor
    // does it first, so the mouse finds the links before anything is painted.
    void Arrange();
    // Draws the whole content on dc and records where the links are.
    void DrawContent(wxDC& dc);
    void OnPaint(wxPaintEvent& event);
    // The hand over a link, the default cursor elsewhere; releasing the left
    // button over a link opens it.
    void OnMouse(wxMouseEvent& event);

    // Public to the client's own code and tests, like the main window's members.
    // Pixels in the panel's coordinates; the link areas are set by DrawContent.
    int m_contentWidth = 0;
    int m_linkTop = 0;
    int m_mailTop = 0;
    int m_linkWidth = 0;
    int m_mailWidth = 0;
    int m_lineHeight = 0; // the mail text's height, the height of both link areas

  private:
    AboutLayout m_layout;

    wxDECLARE_EVENT_TABLE();
};
