// Progress for long installs: which data file of how many is being copied.
#pragma once

#include <memory>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>

class CopyProgress
{
  public:
    // Shows nothing until copying has taken delayMs; a quick install is told by its
    // log lines alone.
    explicit CopyProgress(wxWindow* parent, long delayMs = 500);
    ~CopyProgress();
    CopyProgress(const CopyProgress&) = delete;
    CopyProgress& operator=(const CopyProgress&) = delete;

    // Before each copy: the file's place among those being copied (from 1), their
    // number and its name.
    void Copying(size_t index, size_t count, const wxString& name);

    // The dialog once it is shown, else null.
    wxProgressDialog* Dialog() const { return m_dialog.get(); }

    // The line the dialog shows for one file.
    static wxString Line(size_t index, size_t count, const wxString& name);

  private:
    wxWindow* m_parent;
    long m_delayMs;
    wxStopWatch m_watch;
    std::unique_ptr<wxProgressDialog> m_dialog;
};
