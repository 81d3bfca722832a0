// The start-up install check and the update/install tool: the add-on's data files
// into the game's folders, or, with none pending, its scripts into the loaded world.
#include "app/copy_progress.h"
#include "app/ids.h"
#include "app/main_frame.h"
#include "app/wx_prompts.h"
#include "game/caos_texts.h"
#include "game/game_link.h"
#include "install/file_installer.h"
#include "platform/text_bytes.h"

#include <wx/toolbar.h>

namespace
{

enum class Outcome
{
    NothingPending,
    Postponed,
    Installed,
    Failed
};

const char kInstallQuestion[] =
    "The files for the Zorvani need to be installed\nbefore your ship can be assimilated. "
    "Existing files\nwill be overwritten without question.\nTherefore it might be a good idea "
    "to backup your\nDocking Station folder now.\nShall I install the files now?";
const char kUpgradeQuestion[] =
    "New/Updated files found!\nExisting files will be overwritten without question.\nTherefore "
    "it might be a good idea to backup your\nDocking Station folder now.\nShall I upgrade the "
    "Zorvani?";
const char kGameRunning[] =
    "It seems that there is an instance of DS running.\nThe files will not be installed/updated "
    "until you shutdown the game,\nbecause otherwise it might crash.";
const char kInstallLater[] =
    "To install the files later this session,\nplease press the update/install button.\nBut "
    "remember as long as you have not\ninstalled the files, the Zorvani\ncannot assimilate any "
    "of your ships!";
const char kUpdateLater[] = "To update the files later this session,\nplease press the "
                            "update/install button.\nHowever you need to shutdown Docking "
                            "Station to do this.";
const char kUpdateFailed[] = "Update failed!\nPlease try again or remove the\nZorvani from this "
                             "ship and\nassimilate it again.";

const char kInstallTip[] = "Install the Zorvani";
const char kUpdateFilesTip[] = "Update the Zorvani files";

const long kInformation = wxOK | wxICON_INFORMATION | wxCENTRE;

} // namespace

void MainFrame::StartupFileCheck()
{
    // Without the client's own folder the scan finds nothing (no path is built from
    // an empty folder), so nothing is offered and no list is written.
    m_installer->Scan();
    InstallPendingFiles();
    if (m_installer->m_scriptsChanged && !m_installer->m_firstInstall)
        m_installer->SyncScriptSection();
}

void MainFrame::InstallPendingFiles()
{
    FileInstaller& installer = *m_installer;
    Prompts& prompts = AppPrompts();
    wxArrayString failed;
    Outcome outcome = Outcome::NothingPending;

    if (installer.m_filesChanged)
    {
        const int answer = prompts.Message(
            this, "Upgrade", installer.m_firstInstall ? kInstallQuestion : kUpgradeQuestion,
            wxYES_NO | wxICON_QUESTION | wxCENTRE);
        if (answer == wxID_NO)
        {
            outcome = Outcome::Postponed;
        }
        else
        {
            // Any answer means the game runs; files copied under it could crash it.
            wxString ignored;
            if (m_gameLink->GetConnection()->Execute(zv::FromBytes(zv::caos::kInstallProbe),
                                                     ignored))
            {
                prompts.Message(this, "DS running?", kGameRunning, kInformation);
                outcome = Outcome::Postponed;
            }
            else
            {
                CopyProgress progress(this);
                installer.m_copyProgress =
                    [&progress](size_t index, size_t count, const wxString& name)
                { progress.Copying(index, count, name); };
                const bool installed = installer.InstallFiles(failed);
                installer.m_copyProgress = nullptr;
                outcome = installed ? Outcome::Installed : Outcome::Failed;
            }
        }
        m_toolBar->EnableTool(ID_UPDATE, true);
    }

    switch (outcome)
    {
    case Outcome::Failed:
        SetTip(ID_UPDATE, kInstallTip);
        installer.ReportFailures(this, failed);
        break;
    case Outcome::Postponed:
        SetTip(ID_UPDATE, installer.m_firstInstall ? kInstallTip : kUpdateFilesTip);
        prompts.Message(this, "Information",
                        installer.m_firstInstall ? kInstallLater : kUpdateLater, kInformation);
        break;
    case Outcome::Installed:
    {
        prompts.Message(this, "Success",
                        installer.m_firstInstall ? "Installed the files successfully :)"
                                                 : "Patched the files successfully :)",
                        wxOK | wxCENTRE);
        wxString world;
        if (m_gameLink->GetConnection()->IsWorldLoaded(world))
        {
            const bool assimilated = m_gameLink->IsAssimilated();
            m_toolBar->EnableTool(ID_CLEAN, assimilated);
            m_toolBar->EnableTool(ID_ASSIMILATE, !assimilated);
        }
        installer.m_firstInstall = false;
        break;
    }
    case Outcome::NothingPending:
        break;
    }

    // A failed first installation wrote a list with the files that did go in; its
    // script section follows now, every script file in no world yet.
    if (installer.m_firstInstall && outcome != Outcome::Postponed)
        installer.SyncScriptSection();
}

void MainFrame::OnUpdate(wxCommandEvent&)
{
    if (m_installer->m_filesChanged)
    {
        InstallPendingFiles();
        return;
    }
    // No poll may talk to the engine between the script requests, nor while the
    // result is on the screen.
    const bool polling = m_pollTimer.IsRunning();
    m_pollTimer.Stop();
    if (m_gameLink->UpdateScripts(*m_installer))
        AppPrompts().Message(this, "Update status", "Update successful!", kInformation);
    else
        AppPrompts().Message(this, "Update error", kUpdateFailed, wxOK | wxICON_ERROR | wxCENTRE);
    // A poll at once shows what the update changed; it sets the normal pace again.
    if (polling)
        m_pollTimer.Start(1, wxTIMER_CONTINUOUS);
}
