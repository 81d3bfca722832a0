#include "app/client_app.h"

#include "app/addon_removal_run.h"
#include "app/main_frame.h"

#include <wx/icon.h>

#ifndef __WXMSW__
#include "resources/zorvani_logo.xpm"
#endif

bool ClientApp::OnInit()
{
    SetAppName("Zorvani");
    SetVendorName("Fennwick");
    // The arguments as wx keeps them: argc is not set for an application object
    // that was not started through wxEntry.
    const wxArrayString& args = argv.GetArguments();
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--remove-addon")
        {
            m_windowless = true;
            m_exitCode = RunAddonRemoval();
            return true;
        }

    MainFrame* frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(500, 500));
    frame->SetSizeHints(500, 400);
    // 500 pixels leave the Status column a sliver; the player can still make
    // the window that narrow.
    frame->WidenForStatusColumn();
    frame->LayoutColumns();
    frame->Show(true);
    frame->SetIcon(wxICON(zorvani_logo));

    frame->Disable();
    frame->StartupFileCheck();
    frame->Enable();
    return true;
}

int ClientApp::OnRun()
{
    return m_windowless ? m_exitCode : wxApp::OnRun();
}
