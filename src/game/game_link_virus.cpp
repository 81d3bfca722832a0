// The virus check: the test for chemical 215 and, on the user's word, the kill.
#include "game/caos_texts.h"
#include "game/game_link.h"
#include "game/virus_check.h"
#include "platform/text_bytes.h"

#include <wx/defs.h>

namespace
{

const char kConnectionError[] = "Connection error";
const char kNotRunning[] = "\nIs DockingStation really running?";

} // namespace

void GameLink::CheckDroneForVirus(wxWindow* parent, const wxString& moniker, const wxString& name)
{
    // Without anyone to ask, nothing may be killed.
    if (!m_prompts)
        return;
    Prompts& ask = *m_prompts;
    // The moniker is joined into the texts as it came from the engine: one it
    // could not have made is not sent at all.
    if (!IsCheckableMoniker(moniker))
    {
        ask.Message(parent, kNotValidDroneCaption, kNotValidDroneText,
                    wxOK | wxICON_INFORMATION | wxCENTRE);
        return;
    }
    const std::string monikerBytes = zv::ToBytes(moniker);
    const wxString shown = DroneDisplayText(moniker, name);

    wxString reply;
    if (!m_connection->Execute(zv::FromBytes(zv::caos::VirusTest(monikerBytes)), reply))
    {
        ask.Message(parent, kConnectionError,
                    "Could not check drone " + shown + " for the virus." + kNotRunning,
                    wxOK | wxICON_ERROR | wxCENTRE);
        return;
    }
    // An engine error (no such creature, no body) is no infection either.
    if (reply != "1")
    {
        ask.Message(parent, "False suspicion", "The drone " + shown + " is not infected.",
                    wxOK | wxCENTRE);
        return;
    }
    const int answer =
        ask.Message(parent, "Virus alert",
                    "The drone " + shown + " is infected with the virus!\nDo you want to kill it?",
                    wxYES_NO | wxYES_DEFAULT | wxICON_EXCLAMATION | wxCENTRE);
    if (answer != wxID_YES)
    {
        ask.Message(parent, "Aborted",
                    "Ok, you want to keep that defective drone.\nHowever bear in mind it might "
                    "be a danger to the whole collective!",
                    wxOK | wxCENTRE);
        return;
    }

    if (!m_connection->Execute(zv::FromBytes(zv::caos::Kill(monikerBytes)), reply))
    {
        ask.Message(parent, kConnectionError,
                    "Could not eliminate drone " + shown + "!" + kNotRunning,
                    wxOK | wxICON_ERROR | wxCENTRE);
        return;
    }
    if (reply == "1")
        ask.Message(parent, "Success", "Eliminated the defective drone " + shown + "!",
                    wxOK | wxCENTRE);
    else
        ask.Message(parent, "Failed",
                    "Could not eliminate drone " + shown + ". It probably died in the meantime.",
                    wxOK | wxCENTRE);
}
