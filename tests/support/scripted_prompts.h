// Answers the client's questions from a script and remembers what was asked,
// for tests of any layer that shows boxes through Prompts.
#pragma once

#include "prompts/prompts.h"

#include <deque>
#include <optional>
#include <vector>
#include <wx/defs.h>
#include <wx/log.h>

namespace zvtest
{

class ScriptedPrompts : public Prompts
{
  public:
    struct Shown
    {
        wxWindow* parent;
        wxString caption;
        wxString text;
        long style;
        bool loggingOn;
    };

    int Message(wxWindow* parent, const wxString& caption, const wxString& text,
                long style) override
    {
        messages.push_back({parent, caption, text, style, wxLog::IsEnabled()});
        if (answers.empty())
            return wxID_OK;
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    bool ChooseFolder(wxWindow* parent, const wxString& message, wxString& path) override
    {
        choosers.push_back({parent, wxString(), message + "|" + path, 0, wxLog::IsEnabled()});
        if (folders.empty())
            return false;
        std::optional<wxString> folder = folders.front();
        folders.pop_front();
        if (!folder)
            return false;
        path = *folder;
        return true;
    }

    std::vector<Shown> messages;
    std::vector<Shown> choosers;                 // caption unused: the chooser's message is in text
    std::deque<int> answers;                     // wxID_OK when empty
    std::deque<std::optional<wxString>> folders; // cancelled when empty or nullopt
};

} // namespace zvtest
