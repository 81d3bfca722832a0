#include "app/picture_status_bar.h"

PictureStatusBar::PictureStatusBar(wxWindow* parent)
    : wxStatusBar(parent, wxID_ANY, wxST_SIZEGRIP)
{
    SetFieldsCount(3);
}
