// The install sequence for the add-on's pending data files: the question, the
// test that the game is not running, the copy and the box that tells how it went.
#include "game/caos_texts.h"
#include "game/game_link.h"
#include "install/file_installer.h"

#include <wx/defs.h>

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

const char kInstallTip[] = "Install the Zorvani";
const char kUpdateFilesTip[] = "Update the Zorvani files";

const long kInformation = wxOK | wxICON_INFORMATION | wxCENTRE;

} // namespace

void GameLink::InstallPendingFiles(wxWindow* parent, FileInstaller& installer, InstallView& view)
{
    if (!m_prompts)
        return;
    Prompts& prompts = *m_prompts;
    wxArrayString failed;
    Outcome outcome = Outcome::NothingPending;

    if (installer.m_filesChanged)
    {
        const int answer = prompts.Message(
            parent, "Upgrade", installer.m_firstInstall ? kInstallQuestion : kUpgradeQuestion,
            wxYES_NO | wxICON_QUESTION | wxCENTRE);
        if (answer == wxID_NO)
        {
            outcome = Outcome::Postponed;
        }
        else if (IsGameRunning())
        {
            prompts.Message(parent, "DS running?", kGameRunning, kInformation);
            outcome = Outcome::Postponed;
        }
        else
        {
            installer.m_copyProgress = [&view](size_t index, size_t count, const wxString& name)
            { view.Copying(index, count, name); };
            const bool installed = installer.InstallFiles(failed);
            installer.m_copyProgress = nullptr;
            view.CopyingDone();
            outcome = installed ? Outcome::Installed : Outcome::Failed;
        }
        ToolChanges update;
        update.update = true;
        view.ApplyTools(update);
    }

    switch (outcome)
    {
    case Outcome::Failed:
    {
        ToolChanges tip;
        tip.updateTip = kInstallTip;
        view.ApplyTools(tip);
        installer.ReportFailures(parent, failed);
        break;
    }
    case Outcome::Postponed:
    {
        ToolChanges tip;
        tip.updateTip = installer.m_firstInstall ? kInstallTip : kUpdateFilesTip;
        view.ApplyTools(tip);
        prompts.Message(parent, "Information",
                        installer.m_firstInstall ? kInstallLater : kUpdateLater, kInformation);
        break;
    }
    case Outcome::Installed:
    {
        prompts.Message(parent, "Success",
                        installer.m_firstInstall ? "Installed the files successfully :)"
                                                 : "Patched the files successfully :)",
                        wxOK | wxCENTRE);
        wxString world;
        if (m_connection->IsWorldLoaded(world))
        {
            const bool assimilated = IsAssimilated();
            ToolChanges tools;
            tools.clean = assimilated;
            tools.assimilate = !assimilated;
            view.ApplyTools(tools);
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
