// Assimilate and Clean sweep: the operation on the loaded world, then its outcome
// in a box.
#include "app/main_frame.h"
#include "app/wx_prompts.h"
#include "game/game_link.h"
#include "install/file_installer.h"

namespace
{

const long kInformation = wxOK | wxCENTRE | wxICON_INFORMATION;
const long kExclamation = wxOK | wxCENTRE | wxICON_EXCLAMATION;

} // namespace

// The poll stays off for the whole operation, the box included: a poll between the
// requests would talk to the engine in the middle of an injection, and one during
// the box would switch the tools under the user's eyes. Restarted with 1 ms, the
// poll comes at once, shows the new state and sets the normal pace again.
void MainFrame::OnAssimilate(wxCommandEvent&)
{
    m_pollTimer.Stop();
    if (m_gameLink->Assimilate(*m_installer))
        AppPrompts().Message(this, "Assimilation successful", "Resistance was futile",
                             kInformation);
    else
        AppPrompts().Message(this, "Resistance detected",
                             "Failed to assimilate this ship! Before you try again clean sweep "
                             "the ship from the Zorvani.",
                             kExclamation);
    m_pollTimer.Start(1, wxTIMER_CONTINUOUS);
}

void MainFrame::OnCleanSweep(wxCommandEvent&)
{
    m_pollTimer.Stop();
    if (m_gameLink->CleanSweep(*m_installer))
        AppPrompts().Message(this, "Clean sweeping successful",
                             "The Collective is chased away from this ship.\nDrones which are "
                             "left behind are now on their own!",
                             kInformation);
    else
        AppPrompts().Message(this, "Zorvani are too strong",
                             "Failed to clean sweep the ship from the zorvani!\nPlease try again.",
                             kExclamation);
    m_pollTimer.Start(1, wxTIMER_CONTINUOUS);
}
