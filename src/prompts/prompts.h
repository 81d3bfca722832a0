// What the plain layers (installation, the game link) ask of the person at the
// screen. The client answers with real modal dialogs (src/app); tests answer
// from a script. No GUI header here: the window is only passed through.
#pragma once

#include <wx/string.h>

class wxWindow;

class Prompts
{
  public:
    virtual ~Prompts() = default;
    // A modal message box; style takes the wx flags (wxOK, wxYES_NO, wxICON_…, wxCENTRE).
    // Without an icon flag the box has no icon. Returns wxID_OK, wxID_YES, wxID_NO or
    // wxID_CANCEL. A box without a Cancel button never answers wxID_CANCEL however
    // the user closes it (Esc, the close button): one whose only button is OK
    // answers wxID_OK, a Yes/No box answers wxID_NO.
    virtual int Message(wxWindow* parent, const wxString& caption, const wxString& text,
                        long style) = 0;
    // A folder chooser that opens at path (none when empty); false when cancelled,
    // else path holds the choice.
    virtual bool ChooseFolder(wxWindow* parent, const wxString& message, wxString& path) = 0;
};
