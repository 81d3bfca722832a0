// How the link thread reaches the window: calls and boxes run on the GUI
// thread in the order they were posted, log lines among them, and nothing
// once the window is gone.
#include "app/window_queue.h"
#include "app/wx_prompts.h"
#include "dialog_expectations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

namespace
{

using namespace std::chrono_literals;

// Runs the GUI side until the future is ready; the guard only stops a broken test.
template <typename T> bool PumpUntil(std::future<T>& done)
{
    const auto guard = std::chrono::steady_clock::now() + 60s;
    while (done.wait_for(1ms) != std::future_status::ready)
    {
        wxTheApp->ProcessPendingEvents();
        if (std::chrono::steady_clock::now() > guard)
            return false;
    }
    wxTheApp->ProcessPendingEvents();
    return true;
}

// Collects the lines logged on the GUI thread.
class Lines : public wxLog
{
  public:
    std::vector<std::string> lines;

  protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override
    {
        EXPECT_TRUE(wxThread::IsMain());
        lines.push_back(msg.ToStdString());
    }
};

class WindowQueueTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_window = new wxFrame(nullptr, wxID_ANY, "queue");
        m_queue = std::make_shared<WindowQueue>(m_window);
        m_before = wxLog::SetActiveTarget(&m_lines);
    }
    void TearDown() override
    {
        wxLog::SetActiveTarget(m_before);
        m_window->Destroy();
        wxTheApp->ProcessIdle();
    }

    wxFrame* m_window = nullptr;
    std::shared_ptr<WindowQueue> m_queue;
    Lines m_lines;
    wxLog* m_before = nullptr;
};

TEST_F(WindowQueueTest, BoxesLinesAndCallsArriveInTheirOrderOnTheGuiThread)
{
    ThreadedPrompts prompts(m_queue, AppPrompts());
    QueuedLog log(m_queue);
    std::vector<std::string> order;
    zvtest::GtestModalHook hook;
    zvtest::ExpectBox question(
        {"Virus alert", "Kill it?", wxYES_NO | wxCENTRE, wxICON_EXCLAMATION, wxID_YES, false, [&] {
             order.push_back(m_lines.lines.size() == 1 ? "box after the line"
                                                       : "box before the line");
         }});
    hook.AddExpectation(question);

    std::future<int> answer =
        std::async(std::launch::async,
                   [&]
                   {
                       wxLog::SetThreadActiveTarget(&log);
                       wxLogMessage("before the box");
                       m_queue->Post([&] { order.push_back("call"); });
                       const int a = prompts.Message(m_window, "Virus alert", "Kill it?",
                                                     wxYES_NO | wxICON_EXCLAMATION | wxCENTRE);
                       wxLogMessage("after the box");
                       wxLog::SetThreadActiveTarget(nullptr);
                       return a;
                   });
    ASSERT_TRUE(PumpUntil(answer));
    hook.CheckUnmetExpectations();
    EXPECT_EQ(answer.get(), wxID_YES);
    // The line logged before the box was in the log when the box showed.
    EXPECT_EQ(order, (std::vector<std::string>{"call", "box after the line"}));
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(m_lines.lines.size(), 2u);
    EXPECT_NE(m_lines.lines[0].find("before the box"), std::string::npos);
    EXPECT_NE(m_lines.lines[1].find("after the box"), std::string::npos);
}

// A system error logged on the link thread reaches the window with its reason once.
TEST_F(WindowQueueTest, ASystemErrorKeepsOneReason)
{
    QueuedLog log(m_queue);
    std::thread link(
        [&]
        {
            wxLog::SetThreadActiveTarget(&log);
            wxLogSysError(2, "Could not copy the file");
            wxLog::SetThreadActiveTarget(nullptr);
        });
    link.join();
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(m_lines.lines.size(), 1u);
    const std::string& line = m_lines.lines[0];
    const std::size_t reason = line.find("(error 2");
    EXPECT_NE(reason, std::string::npos) << line;
    EXPECT_EQ(line.find("(error 2", reason + 1), std::string::npos) << line;
}

TEST_F(WindowQueueTest, OnceTheWindowIsGoneBoxesGetTheirMildestAnswer)
{
    ThreadedPrompts prompts(m_queue, AppPrompts());
    m_queue->Close();
    zvtest::GtestModalHook hook; // fails the test for any box shown
    std::future<std::vector<int>> answers =
        std::async(std::launch::async,
                   [&]
                   {
                       wxString folder = "/start";
                       const bool chosen = prompts.ChooseFolder(m_window, "Choose", folder);
                       return std::vector<int>{
                           prompts.Message(m_window, "Upgrade", "Install?", wxYES_NO | wxCENTRE),
                           prompts.Message(m_window, "Success", "Done", wxOK | wxCENTRE),
                           prompts.Message(m_window, "Ask", "Go?", wxOK | wxCANCEL | wxCENTRE),
                           chosen ? 1 : 0};
                   });
    ASSERT_TRUE(PumpUntil(answers));
    hook.CheckUnmetExpectations();
    EXPECT_EQ(answers.get(), (std::vector<int>{wxID_NO, wxID_OK, wxID_CANCEL, 0}));
    EXPECT_FALSE(m_queue->Post([] {}));
}

TEST_F(WindowQueueTest, OnTheGuiThreadTheBoxIsAskedDirectly)
{
    ThreadedPrompts prompts(m_queue, AppPrompts());
    zvtest::GtestModalHook hook;
    zvtest::ExpectBox box({"Success", "Done", wxOK | wxCENTRE, wxICON_NONE});
    hook.AddExpectation(box);
    EXPECT_EQ(prompts.Message(m_window, "Success", "Done", wxOK | wxCENTRE), wxID_OK);
    hook.CheckUnmetExpectations();
}

} // namespace
