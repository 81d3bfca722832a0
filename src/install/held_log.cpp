#include "install/held_log.h"

#include <wx/time.h>

HeldLog::HeldLog() : m_previous(wxLog::SetThreadActiveTarget(this)) {}

HeldLog::~HeldLog()
{
    wxLog::SetThreadActiveTarget(m_previous);
}

void HeldLog::DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info)
{
    m_lines.push_back({level, text, info.component});
}

void HeldLog::Replay(const std::vector<Line>& lines)
{
    for (const Line& line : lines)
    {
        if (!wxLog::IsLevelEnabled(line.level, line.component))
            continue;
        // The text is whole already: the system's reason for a failure has been added
        // to it, and a record that still carried the error code would add it again.
        wxLogRecordInfo info(__FILE__, __LINE__, __func__, line.component);
        info.timestampMS = wxGetUTCTimeMillis().GetValue();
        wxLog::OnLog(line.level, line.text, info);
    }
}
