// The main window's status bar: three text fields (world, drones, other
// creatures). The pictures beside the texts come with a later change.
#pragma once

#include <wx/statusbr.h>

class PictureStatusBar : public wxStatusBar
{
public:
    explicit PictureStatusBar(wxWindow* parent);
};
