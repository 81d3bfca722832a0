// The log pane's lines kept on disk as well, in the client's folder, so a player
// can attach them to a report: zorvani.log, each line with its date and time.
#pragma once

#include <memory>
#include <wx/log.h>
#include <wx/string.h>

class LogFile
{
  public:
    // A file over the limit is renamed to path + ".1" (replacing the older one)
    // before the next line, which begins a new file.
    explicit LogFile(const wxString& path, long limit = 1024 * 1024);

    // Appends "YYYY-MM-DD HH:MM:SS text" in UTF-8, the time given in
    // milliseconds since 1970. A file that cannot be written
    // loses the line; the pane still shows it.
    void Write(const wxString& text, wxLongLong_t whenMs);

    const wxString& Path() const { return m_path; }

  private:
    wxString m_path;
    long m_limit;
};

// The log pane: a text control target that also writes every line to a LogFile
// once the client knows its folder.
class PaneLog : public wxLogTextCtrl
{
  public:
    explicit PaneLog(wxTextCtrl* pane) : wxLogTextCtrl(pane) {}
    void KeepIn(const wxString& path) { m_file = std::make_unique<LogFile>(path); }

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

  private:
    std::unique_ptr<LogFile> m_file;
};
