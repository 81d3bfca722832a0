#include "app/client_app.h"

#include "app/main_frame.h"

#include <wx/icon.h>

#ifndef __WXMSW__
#include "resources/zorvani_logo.xpm"
#endif

bool ClientApp::OnInit()
{
    SetAppName("Zorvani");
    SetVendorName("Fennwick");

    MainFrame* frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(500, 500));
    frame->SetSizeHints(500, 400);
    frame->LayoutColumns();
    frame->Show(true);
    frame->SetIcon(wxICON(zorvani_logo));

    frame->Disable();
    frame->StartupFileCheck();
    frame->Enable();
    return true;
}
