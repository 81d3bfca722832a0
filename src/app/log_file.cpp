#include "app/log_file.h"

#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

LogFile::LogFile(const wxString& path, long limit) : m_path(path), m_limit(limit) {}

void LogFile::Write(const wxString& text, wxLongLong_t whenMs)
{
    const wxString line = wxDateTime(wxLongLong(whenMs)).Format("%Y-%m-%d %H:%M:%S ") + text + "\n";
    const wxScopedCharBuffer bytes = line.utf8_str();
    // One old file is enough to follow a report back; more would only grow.
    if (wxFileExists(m_path) &&
        wxFileName::GetSize(m_path) + bytes.length() > static_cast<unsigned long>(m_limit))
        wxRenameFile(m_path, m_path + ".1", true);
    wxFFile file(m_path, "ab");
    if (file.IsOpened())
        file.Write(bytes.data(), bytes.length());
}

void PaneLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    wxLogTextCtrl::DoLogRecord(level, msg, info);
    if (m_file)
    {
        // A failed write must not log again, into itself.
        wxLogNull quiet;
        m_file->Write(msg, info.timestampMS);
    }
}
