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

void MainFrame::OnAssimilate(wxCommandEvent&)
{
    GameLink* link = m_gameLink.get();
    FileInstaller* installer = m_installer.get();
    Prompts* prompts = m_linkPrompts;
    RunWithPollPaused(PollRestart::Always,
                      [this, link, installer, prompts]
                      {
                          if (link->Assimilate(*installer))
                              prompts->Message(this, "Assimilation successful",
                                               "Resistance was futile", kInformation);
                          else
                              prompts->Message(
                                  this, "Resistance detected",
                                  "Failed to assimilate this ship! Before you try again clean "
                                  "sweep the ship from the Zorvani.",
                                  kExclamation);
                      });
}

void MainFrame::OnCleanSweep(wxCommandEvent&)
{
    GameLink* link = m_gameLink.get();
    FileInstaller* installer = m_installer.get();
    Prompts* prompts = m_linkPrompts;
    RunWithPollPaused(
        PollRestart::Always,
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
        });
}
