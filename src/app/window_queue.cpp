#include "app/window_queue.h"

#include <chrono>
#include <future>
#include <wx/defs.h>
#include <wx/event.h>
#include <wx/thread.h>

bool WindowQueue::Post(std::function<void()> call)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_window)
        return false;
    // A window's queued calls go with it when it is destroyed.
    m_window->CallAfter(std::move(call));
    return true;
}

void WindowQueue::Close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_window = nullptr;
}

bool WindowQueue::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_window == nullptr;
}

namespace
{

// Asks on the GUI thread and waits for the answer; unanswered when the window
// goes first.
template <typename T, typename Ask> bool AskOnGuiThread(WindowQueue& queue, Ask ask, T& answer)
{
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    if (!queue.Post([promise, ask] { promise->set_value(ask()); }))
        return false;
    // The player may take as long as they like; only the window's end stops the wait.
    while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (queue.IsClosed())
            return false;
    answer = future.get();
    return true;
}

} // namespace

int ThreadedPrompts::Message(wxWindow* parent, const wxString& caption, const wxString& text,
                             long style)
{
    if (wxThread::IsMain())
        return m_shown.Message(parent, caption, text, style);
    int answer = 0;
    Prompts& shown = m_shown;
    if (AskOnGuiThread<int>(
            *m_queue,
            [&shown, parent, caption, text, style]
            { return shown.Message(parent, caption, text, style); },
            answer))
        return answer;
    if ((style & wxCANCEL) != 0)
        return wxID_CANCEL;
    return (style & wxYES_NO) != 0 ? wxID_NO : wxID_OK;
}

bool ThreadedPrompts::ChooseFolder(wxWindow* parent, const wxString& message, wxString& path)
{
    if (wxThread::IsMain())
        return m_shown.ChooseFolder(parent, message, path);
    Prompts& shown = m_shown;
    std::pair<bool, wxString> answer;
    const wxString start = path;
    if (!AskOnGuiThread<std::pair<bool, wxString>>(
            *m_queue,
            [&shown, parent, message, start]
            {
                wxString chosen = start;
                const bool picked = shown.ChooseFolder(parent, message, chosen);
                return std::make_pair(picked, chosen);
            },
            answer) ||
        !answer.first)
        return false;
    path = answer.second;
    return true;
}

void QueuedLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    // A fresh record: the text is whole already (a system error's reason has been
    // added to it), and a record that still carried the error code would add the
    // reason a second time.
    wxLogRecordInfo record(info.filename, info.line, info.func, info.component);
    record.timestampMS = info.timestampMS;
    m_queue->Post(
        [level, msg, record]() mutable
        {
            // Logged again on the GUI thread, where the window's target writes it.
            record.threadId = wxThread::GetMainId();
            wxLog::OnLog(level, msg, record);
        });
}
