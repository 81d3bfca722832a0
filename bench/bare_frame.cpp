// The floor of the client's start-up: a bare wxWidgets frame with the same kinds
// of widgets as the client's window (a toolbar of nine pictures, a status bar of
// three fields, a splitter with a four-column report list above a multi-line
// text), built and shown, and nothing else: no registry, no file list, no log
// file, no link to the game. startup_bench starts it in turn with the client.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "resources/tool_about.xpm"
#include "resources/tool_assimilate.xpm"
#include "resources/tool_clean.xpm"
#include "resources/tool_connect.xpm"
#include "resources/tool_disconnect.xpm"
#include "resources/tool_drone.xpm"
#include "resources/tool_exit.xpm"
#include "resources/tool_start.xpm"
#include "resources/tool_update.xpm"

namespace
{

class BareApp : public wxApp
{
  public:
    bool OnInit() override
    {
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "Bare frame", wxDefaultPosition, wxSize(500, 500));
        frame->SetSizeHints(500, 400);
        auto* tools = new wxToolBar(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTB_HORIZONTAL | wxTB_FLAT | wxNO_BORDER);
        const char* const* const pictures[] = {
            tool_exit_xpm,       tool_start_xpm,      tool_connect_xpm,
            tool_disconnect_xpm, tool_assimilate_xpm, tool_clean_xpm,
            tool_update_xpm,     tool_drone_xpm,      tool_about_xpm};
        for (int i = 0; i < 9; ++i)
        {
            const wxBitmap bitmap(pictures[i]);
            tools->SetToolBitmapSize(bitmap.GetSize());
            tools->AddTool(wxID_HIGHEST + 1 + i, wxEmptyString, bitmap, "A tool");
            // Four separators, where the client has them.
            if (i == 0 || i == 3 || i == 6 || i == 7)
                tools->AddSeparator();
        }
        tools->Realize();
        frame->SetToolBar(tools);
        frame->CreateStatusBar(3);

        auto* splitter =
            new wxSplitterWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D);
        auto* list = new wxListCtrl(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
        for (const char* column : {"One", "Two", "Three", "Four"})
            list->AppendColumn(column);
        list->SetBackgroundColour(wxColour(0, 100, 0));
        list->SetTextColour(wxColour(0, 230, 0));
        auto* text = new wxTextCtrl(splitter, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
        text->SetBackgroundColour(wxColour(0, 124, 0));
        text->SetForegroundColour(wxColour(0, 255, 0));
        splitter->SetMinimumPaneSize(50);
        splitter->SplitHorizontally(list, text, 300);
        frame->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(BareApp);
