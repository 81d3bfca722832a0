// What a helper thread logs while it works on one file, held back for the thread
// that reports the files in order: lines of many files at once would otherwise
// come out in whatever order the helpers finish.
#pragma once

#include <vector>
#include <wx/log.h>

class HeldLog : public wxLog
{
  public:
    struct Line
    {
        wxLogLevel level;
        wxString text;
        const char* component;
    };

    // The calling thread's log target while it lives; never on the main thread,
    // whose target is the process's own.
    HeldLog();
    ~HeldLog() override;
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;

    std::vector<Line> Take() { return std::move(m_lines); }
    // Logs the lines on the calling thread, as if they were logged there now.
    static void Replay(const std::vector<Line>& lines);

    // What work on a helper thread gave, and what it logged meanwhile.
    struct Outcome
    {
        bool ok = false;
        std::vector<Line> lines;
    };
    template <class Work> static Outcome Hold(Work work)
    {
        HeldLog held;
        Outcome outcome;
        outcome.ok = work();
        outcome.lines = held.Take();
        return outcome;
    }

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override;

  private:
    wxLog* m_previous;
    std::vector<Line> m_lines;
};
