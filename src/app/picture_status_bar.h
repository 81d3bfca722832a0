// The main window's status bar: three facts about the loaded world, each a
// small picture with a label beside it (the ship and its name, the living
// drones, the other living creatures). The labels are child windows, so the
// native field texts are never set.
#pragma once

#include <wx/statusbr.h>

class wxStaticBitmap;
class wxStaticText;

class PictureStatusBar : public wxStatusBar
{
  public:
    explicit PictureStatusBar(wxWindow* parent);

    // Shows a non-empty text in the label of field 0, 1 or 2; anything else
    // changes nothing. The library's own is not virtual, so this one hides it:
    // the client always calls it through this class.
    void SetStatusText(const wxString& text, int number = 0);
    // A third of the window's width for fields 0 and 1, the rest for field 2;
    // each picture 2 pixels into its field, its label filling the space after it.
    void LayoutFields();
    void OnSize(wxSizeEvent& event);

    // Public to the client's own code and tests, like the main window's members.
    wxStaticBitmap* m_dronePicture = nullptr;
    wxStaticBitmap* m_otherPicture = nullptr;
    wxStaticBitmap* m_worldPicture = nullptr;
    wxStaticText* m_droneLabel = nullptr;
    wxStaticText* m_otherLabel = nullptr;
    wxStaticText* m_worldLabel = nullptr;

  private:
    wxDECLARE_EVENT_TABLE();
};
