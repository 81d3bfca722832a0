// Real modal dialogs for the questions of the plain layers.
#pragma once

#include "prompts/prompts.h"

class WxPrompts : public Prompts
{
  public:
    int Message(wxWindow* parent, const wxString& caption, const wxString& text,
                long style) override;
    bool ChooseFolder(wxWindow* parent, const wxString& message, wxString& path) override;
};

// The one instance the client uses.
Prompts& AppPrompts();
