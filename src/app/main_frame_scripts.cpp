// Assimilate and Clean sweep: the operation on the loaded world, on the link
// thread, then its outcome in a box.
#include "app/main_frame.h"
#include "app/window_queue.h"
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
    const PollPause pause = PausePoll();
    GameLink* link = m_gameLink;
    FileInstaller* installer = m_installer;
    Prompts* prompts = m_linkPrompts;
    if (!RunOnLink(
            [this, link, installer, prompts]
            {
                if (link->Assimilate(*installer))
                    prompts->Message(this, "Assimilation successful", "Resistance was futile",
                                     kInformation);
                else
                    prompts->Message(this, "Resistance detected",
                                     "Failed to assimilate this ship! Before you try again clean "
                                     "sweep the ship from the Zorvani.",
                                     kExclamation);
            },
            [this, pause] { ResumePoll(pause, true); }))
        ResumePoll(pause, true);
}

void MainFrame::OnCleanSweep(wxCommandEvent&)
{
    const PollPause pause = PausePoll();
    GameLink* link = m_gameLink;
    FileInstaller* installer = m_installer;
    Prompts* prompts = m_linkPrompts;
    if (!RunOnLink(
            [this, link, installer, prompts]
            {
                if (link->CleanSweep(*installer))
                    prompts->Message(this, "Clean sweeping successful",
                                     "The Collective is chased away from this ship.\nDrones "
                                     "which are left behind are now on their own!",
                                     kInformation);
                else
                    prompts->Message(
                        this, "Zorvani are too strong",
                        "Failed to clean sweep the ship from the zorvani!\nPlease try again.",
                        kExclamation);
            },
            [this, pause] { ResumePoll(pause, true); }))
        ResumePoll(pause, true);
}
