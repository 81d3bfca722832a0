// How the link thread reaches the window: calls run on the GUI thread, in the
// order they were posted, while the window lives; once it is gone they are
// dropped. The boxes the link thread's operations show go the same way and
// wait for the player's answer.
#pragma once

#include "prompts/prompts.h"

#include <functional>
#include <memory>
#include <mutex>
#include <wx/log.h>

class wxEvtHandler;

class WindowQueue
{
  public:
    explicit WindowQueue(wxEvtHandler* window) : m_window(window) {}

    // Queues call for the GUI thread; false when the window is gone.
    bool Post(std::function<void()> call);
    // The window is going: nothing posted from now on runs.
    void Close();
    bool IsClosed() const;

  private:
    mutable std::mutex m_lock;
    wxEvtHandler* m_window;
};

// Prompts for code that may run on the link thread: there a box is handed to
// the GUI thread, shown by the real prompts, and its answer waited for; on
// the GUI thread the real prompts are asked directly. Once the window is gone
// a box is not shown and gets its mildest answer (No, OK, no folder).
class ThreadedPrompts : public Prompts
{
  public:
    ThreadedPrompts(std::shared_ptr<WindowQueue> queue, Prompts& shown)
        : m_queue(std::move(queue)), m_shown(shown)
    {
    }
    int Message(wxWindow* parent, const wxString& caption, const wxString& text,
                long style) override;
    bool ChooseFolder(wxWindow* parent, const wxString& message, wxString& path) override;

  private:
    std::shared_ptr<WindowQueue> m_queue;
    Prompts& m_shown;
};

// The link thread's log target: each line goes to the window's log in its turn
// among the calls and boxes the thread posts, so a line written before a box is
// in the pane when the box shows. Lines after the window is gone are dropped.
class QueuedLog : public wxLog
{
  public:
    explicit QueuedLog(std::shared_ptr<WindowQueue> queue) : m_queue(std::move(queue)) {}

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

  private:
    std::shared_ptr<WindowQueue> m_queue;
};
