#include "app/picture_status_bar.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "resources/status_creature.xpm"
#include "resources/status_drone.xpm"
#include "resources/status_ship.xpm"

// clang-format off
wxBEGIN_EVENT_TABLE(PictureStatusBar, wxStatusBar)
    EVT_SIZE(PictureStatusBar::OnSize)
wxEND_EVENT_TABLE()
// clang-format on

namespace
{

const int kPictureHeight = 20;

// Pictures are drawn larger than they are shown; the width follows the height,
// rounded down.
wxBitmap ScaledToBarHeight(const wxBitmap& picture)
{
    if (picture.GetHeight() == kPictureHeight)
        return picture;
    wxImage image = picture.ConvertToImage();
    // The mask becomes an alpha channel, so the smooth scaling blends edges
    // into transparency instead of into the mask colour.
    if (image.HasMask())
        image.InitAlpha();
    const int width = picture.GetWidth() * kPictureHeight / picture.GetHeight();
    return wxBitmap(image.Scale(width, kPictureHeight, wxIMAGE_QUALITY_HIGH));
}

// A text longer than its field (a long ship's name, "Waiting for Docking
// Station…" in a narrow window) ends in "…" instead of being cut off, and its
// tooltip holds all of it.
wxStaticText* NewLabel(wxWindow* parent, const wxString& text)
{
    wxStaticText* label =
        new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                         wxALIGN_CENTRE | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    label->SetToolTip(text);
    return label;
}

void ShowText(wxStaticText* label, const wxString& text)
{
    label->SetLabel(text);
    label->SetToolTip(text);
}

} // namespace

PictureStatusBar::PictureStatusBar(wxWindow* parent) : wxStatusBar(parent, wxID_ANY, wxST_SIZEGRIP)
{
    m_droneLabel = NewLabel(this, "unknown");
    m_otherLabel = NewLabel(this, "unknown");
    m_worldLabel = NewLabel(this, "None loaded");
    SetFieldsCount(3);

    wxBitmap drone(status_drone_xpm);
    drone.SetMask(new wxMask(drone, wxColour(255, 0, 255)));
    const wxBitmap other = ScaledToBarHeight(wxBitmap(status_creature_xpm));
    const wxBitmap world = ScaledToBarHeight(wxBitmap(status_ship_xpm));
    drone = ScaledToBarHeight(drone);

    m_dronePicture = new wxStaticBitmap(this, wxID_ANY, drone, wxDefaultPosition, wxDefaultSize, 0);
    m_otherPicture = new wxStaticBitmap(this, wxID_ANY, other, wxDefaultPosition, wxDefaultSize, 0);
    m_worldPicture = new wxStaticBitmap(this, wxID_ANY, world, wxDefaultPosition, wxDefaultSize, 0);
    LayoutFields();
}

void PictureStatusBar::SetStatusText(const wxString& text, int number)
{
    if (text.empty())
        return;
    switch (number)
    {
    case 0:
        ShowText(m_worldLabel, text);
        break;
    case 1:
        ShowText(m_droneLabel, text);
        break;
    case 2:
        ShowText(m_otherLabel, text);
        break;
    default:
        break;
    }
}

void PictureStatusBar::LayoutFields()
{
    const int w = GetParent()->GetClientSize().GetWidth();
    const int widths[3] = {w / 3, w / 3, -1};
    SetStatusWidths(3, widths);

    wxStaticBitmap* const pictures[3] = {m_worldPicture, m_dronePicture, m_otherPicture};
    wxStaticText* const labels[3] = {m_worldLabel, m_droneLabel, m_otherLabel};
    for (int i = 0; i < 3; ++i)
    {
        wxRect field;
        GetFieldRect(i, field);
        pictures[i]->Move(field.x + 2, field.y);
        const int p = pictures[i]->GetSize().GetWidth();
        const int height = labels[i]->GetSize().GetHeight();
        // A field narrower than its picture leaves the label no room rather than
        // a negative width, which the toolkit refuses.
        const int width = std::max(0, field.width - p - 9);
        labels[i]->SetSize(width, height);
        labels[i]->Move(field.x + field.width - width - 5, field.y + (field.height - height) / 2);
    }
}

void PictureStatusBar::OnSize(wxSizeEvent& event)
{
    // Size events arrive while the bar is still being built: the labels come
    // before the pictures, and the layout places both.
    if (m_droneLabel && m_otherLabel && m_worldLabel && m_dronePicture && m_otherPicture &&
        m_worldPicture)
        LayoutFields();
    event.Skip();
}
