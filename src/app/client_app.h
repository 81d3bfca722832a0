// The application object: builds and shows the main window, or with --remove-addon
// takes the add-on out of the game without one.
#pragma once

#include <wx/app.h>

class ClientApp : public wxApp
{
  public:
    bool OnInit() override;
    int OnExit() override;
    int OnRun() override;

  private:
    // Started with --remove-addon: no window, and the removal's status is the exit status.
    bool m_windowless = false;
    int m_exitCode = 0;
};
