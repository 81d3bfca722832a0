// The main window as the user first sees it, read back from the real widgets.
#include "window_fixture.h"

#include "app/client_app.h"

#include <wx/splitter.h>

namespace
{

// The window as built over a client folder and a game folder it can find, so
// building it asks nothing.
class MainWindowTest : public guitest::WindowFixture
{
};

struct ToolRow
{
    int id; // wxID_SEPARATOR for a separator
    const char* tooltip;
    int width, height;
    bool enabled;
};

TEST_F(MainWindowTest, ToolbarHasItsToolsInOrderWithInitialStates)
{
    const ToolRow expected[] = {
        {wxID_CLOSE, "Exit (Ctrl+Q)", 30, 24, true},
        {wxID_SEPARATOR, "", 0, 0, true},
        {ID_START_GAME, "Start Docking Station", 30, 24, true},
        {ID_CONNECT, "Connect", 30, 24, false},
        {ID_DISCONNECT, "Disconnect", 30, 24, true},
        {wxID_SEPARATOR, "", 0, 0, true},
        {ID_ASSIMILATE, "Assimilate the current ship (Ctrl+A)", 30, 21, false},
        {ID_CLEAN, "Clean the current ship from the Zorvani (Ctrl+L)", 30, 21, false},
        {ID_UPDATE, "Update the scripts in the current ship (Ctrl+U)", 30, 24, false},
        {wxID_SEPARATOR, "", 0, 0, true},
        {ID_CHECK_DRONE, "No (valid) drone selected (Ctrl+I)", 30, 24, false},
        {wxID_SEPARATOR, "", 0, 0, true},
        {wxID_ABOUT, "About (F1)", 30, 24, true},
    };
    // Exit and About use the library's own identifiers, whatever their values
    // in this version (wxID_ABOUT is 5014 in 3.2).
    wxToolBar* bar = m_frame->m_toolBar;
    ASSERT_EQ(m_frame->GetToolBar(), bar);
    ASSERT_EQ(bar->GetToolsCount(), std::size(expected));
    EXPECT_EQ(bar->GetToolBitmapSize(), wxSize(30, 24));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        ASSERT_NE(tool, nullptr);
        if (expected[i].id == wxID_SEPARATOR)
        {
            EXPECT_TRUE(tool->IsSeparator());
            continue;
        }
        EXPECT_EQ(tool->GetId(), expected[i].id);
        EXPECT_EQ(tool->GetShortHelp(), expected[i].tooltip);
        EXPECT_TRUE(tool->GetLongHelp().empty());
        EXPECT_EQ(tool->GetKind(), wxITEM_NORMAL);
        EXPECT_EQ(tool->GetClientData(), nullptr);
        EXPECT_EQ(bar->GetToolEnabled(expected[i].id), expected[i].enabled);
        const wxBitmap picture = tool->GetNormalBitmap();
        ASSERT_TRUE(picture.IsOk());
        EXPECT_EQ(picture.GetWidth(), expected[i].width);
        EXPECT_EQ(picture.GetHeight(), expected[i].height);
    }
}

TEST_F(MainWindowTest, DroneListAndLogPaneLookAsDesigned)
{
    wxListCtrl* list = m_frame->m_droneList;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetId(), ID_DRONE_LIST);
    EXPECT_TRUE(list->InReportView());
    EXPECT_TRUE(list->HasFlag(wxLC_SINGLE_SEL));
    const char* titles[] = {"Name", "Age", "Assimilated at age", "Status"};
    ASSERT_EQ(list->GetColumnCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT);
        ASSERT_TRUE(list->GetColumn(i, column));
        EXPECT_EQ(column.GetText(), titles[i]);
        EXPECT_EQ(column.GetAlign(), wxLIST_FORMAT_LEFT);
    }
    // The Name column fits a moniker, which is far wider than the default 80.
    EXPECT_GT(list->GetColumnWidth(0), 150);
    EXPECT_EQ(list->GetColumnWidth(1), 80);
    EXPECT_EQ(list->GetBackgroundColour(), wxColour(0, 100, 0));
    EXPECT_EQ(list->GetTextColour(), wxColour(0, 230, 0));

    wxTextCtrl* pane = m_frame->m_logPane;
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsMultiLine());
    EXPECT_FALSE(pane->IsEditable());
    EXPECT_EQ(pane->GetBackgroundColour(), wxColour(0, 124, 0));
    EXPECT_EQ(pane->GetForegroundColour(), wxColour(0, 255, 0));

    wxSplitterWindow* splitter = m_frame->m_splitter;
    EXPECT_EQ(splitter->GetSplitMode(), wxSPLIT_HORIZONTAL);
    EXPECT_EQ(splitter->GetWindow1(), list);
    EXPECT_EQ(splitter->GetWindow2(), pane);
    EXPECT_EQ(splitter->GetMinimumPaneSize(), 50);

    ASSERT_NE(m_frame->m_statusBar, nullptr);
    EXPECT_EQ(m_frame->GetStatusBar(), reinterpret_cast<wxStatusBar*>(m_frame->m_statusBar));
    EXPECT_EQ(m_frame->GetStatusBar()->GetFieldsCount(), 3);
}

TEST_F(MainWindowTest, LoggedMessagesAppearAsLinesAndTheOldTargetComesBack)
{
    wxLogMessage("first line from %s", "the client");
    wxLogMessage("%s", "a name with %s in it");
    wxLog::FlushActive();
    const wxString text = m_frame->m_logPane->GetValue();
    const int first = text.Find("first line from the client");
    const int second = text.Find("a name with %s in it");
    ASSERT_NE(first, wxNOT_FOUND) << text;
    ASSERT_NE(second, wxNOT_FOUND) << text;
    EXPECT_LT(first, second);
    EXPECT_NE(text.Mid(first, second - first).Find('\n'), wxNOT_FOUND)
        << "each message is a line of its own";

    EXPECT_NE(wxLog::GetActiveTarget(), m_logBefore);
    delete m_frame;
    m_frame = nullptr;
    EXPECT_EQ(wxLog::GetActiveTarget(), m_logBefore);
}

TEST_F(MainWindowTest, StatusColumnTakesTheWidthThatIsLeft)
{
    m_frame->SetSize(500, 500);
    m_frame->LayoutColumns();
    wxListCtrl* list = m_frame->m_droneList;
    const int others = list->GetColumnWidth(0) + list->GetColumnWidth(1) + list->GetColumnWidth(2);
    const int width = m_frame->GetClientSize().GetWidth();
    EXPECT_EQ(list->GetColumnWidth(3), std::max(0, width - 7 - others));

    // Widening the window widens only the Status column.
    m_frame->SetSize(900, 500);
    m_frame->LayoutColumns();
    EXPECT_EQ(list->GetColumnWidth(3), m_frame->GetClientSize().GetWidth() - 7 - others);
    EXPECT_EQ(list->GetColumnWidth(0) + list->GetColumnWidth(1) + list->GetColumnWidth(2), others);

    // Narrower than the other three: the column shrinks to nothing, not below.
    list->SetColumnWidth(0, 2000);
    m_frame->LayoutColumns();
    EXPECT_EQ(list->GetColumnWidth(3), 0);
}

TEST_F(MainWindowTest, LayoutBeforeTheListExistsDoesNothing)
{
    DroneListCtrl* list = m_frame->m_droneList;
    const int before = list->GetColumnWidth(3);
    m_frame->m_droneList = nullptr;
    m_frame->LayoutColumns();
    wxSizeEvent size(wxSize(700, 500));
    m_frame->ProcessWindowEvent(size);
    m_frame->m_droneList = list;
    EXPECT_EQ(list->GetColumnWidth(3), before);
}

TEST_F(MainWindowTest, PollTimerStartsAtOnceThenKeepsItsPace)
{
    EXPECT_TRUE(m_frame->m_pollTimer.IsRunning());
    EXPECT_EQ(m_frame->m_pollTimer.GetInterval(), 1);
    EXPECT_FALSE(m_frame->m_pollTimer.IsOneShot());
    EXPECT_EQ(m_frame->m_pollInterval, 2500);
    EXPECT_EQ(m_frame->m_droneRefreshCount, 4);
    EXPECT_TRUE(m_frame->m_droneTable.IsEmpty());
    EXPECT_TRUE(m_frame->m_selectedMoniker.empty());

    wxTimerEvent tick(m_frame->m_pollTimer);
    m_frame->ProcessWindowEvent(tick);
    EXPECT_EQ(m_frame->m_pollTimer.GetInterval(), 2500);
    EXPECT_TRUE(m_frame->m_pollTimer.IsRunning());
}

TEST_F(MainWindowTest, ApplicationBuildsShowsAndEnablesTheWindow)
{
    delete m_frame;
    m_frame = nullptr;

    // A second application object takes over wxTheApp while it lives; the
    // test program's own comes back afterwards.
    struct RestoreApp
    {
        wxAppConsole* const running = wxApp::GetInstance();
        ~RestoreApp() { wxApp::SetInstance(running); }
    } restore;
    MainFrame* shown = nullptr;
    {
        ClientApp app;
        ASSERT_TRUE(app.OnInit());
        EXPECT_EQ(app.GetAppName(), "Zorvani");
        EXPECT_EQ(app.GetVendorName(), "Fennwick");
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* f = dynamic_cast<MainFrame*>(w))
                shown = f;
    }
    wxApp::SetInstance(restore.running);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetTitle(), "Zorvani Client");
    EXPECT_TRUE(shown->IsShown());
    EXPECT_TRUE(shown->IsEnabled());
    EXPECT_EQ(shown->GetMinSize(), wxSize(500, 400));
    // The Status column fits its longest text at the size the window opens with.
    int exported = 0;
    int height = 0;
    shown->m_droneList->GetTextExtent(" exported", &exported, &height);
    EXPECT_GE(shown->m_droneList->GetColumnWidth(3), exported + 12);
    EXPECT_EQ(shown->GetSize().GetHeight(), 500);
    EXPECT_EQ(shown->GetMaxSize(), wxDefaultSize);
    EXPECT_TRUE(shown->GetIcon().IsOk());
    delete shown;
}

} // namespace
