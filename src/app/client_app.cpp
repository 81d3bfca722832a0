#include "app/client_app.h"

#include "app/addon_removal_run.h"
#include "app/main_frame.h"
#include "game/link_thread.h"

#include <cstdlib>
#include <wx/log.h>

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

    // The check runs on the link thread, so the window paints and can be closed
    // whatever the game does; the engine's tools stay off while the link is busy.
    frame->StartupFileCheck();
    return true;
}

int ClientApp::OnExit()
{
    // A link thread left waiting on a hung engine must not hold up the end: its
    // exchange is the engine's business now (the engine sees its mutex abandoned
    // by a process that ended), and nothing of the player's is waiting on it.
    if (LinkThread::AnyLeftBehind())
    {
        wxLog::FlushActive();
        std::_Exit(0);
    }
    return wxApp::OnExit();
}

int ClientApp::OnRun()
{
    return m_windowless ? m_exitCode : wxApp::OnRun();
}
