// Collects the logged messages while it lives, then gives the log back to the
// target it found.
#pragma once

#include <vector>
#include <wx/log.h>

namespace zvtest
{

class CapturedLog : public wxLog
{
  public:
    CapturedLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~CapturedLog() override { wxLog::SetActiveTarget(m_previous); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<wxString> lines;

  protected:
    // The record, not the text: the text carries a time stamp.
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        lines.push_back(msg);
    }

  private:
    wxLog* m_previous;
};

} // namespace zvtest
