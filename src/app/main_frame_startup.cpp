// The start-up install check and the update/install tool: the add-on's data files
// into the game's folders, or, with none pending, its scripts into the loaded
// world. The sequences run on the link thread; the window shows their progress,
// tools and boxes.
#include "app/copy_progress.h"
#include "app/ids.h"
#include "app/main_frame.h"
#include "app/window_queue.h"
#include "app/wx_prompts.h"
#include "game/game_link.h"
#include "install/file_installer.h"

namespace
{

const char kUpdateFailed[] = "Update failed!\nPlease try again or remove the\nZorvani from this "
                             "ship and\nassimilate it again.";

const long kInformation = wxOK | wxICON_INFORMATION | wxCENTRE;

} // namespace

// The install sequence's effects on the window, handed over in their turn.
class MainFrame::InstallShown : public InstallView
{
  public:
    InstallShown(MainFrame* frame, std::shared_ptr<WindowQueue> queue)
        : m_frame(frame), m_queue(std::move(queue))
    {
    }
    void ApplyTools(const ToolChanges& changes) override
    {
        MainFrame* frame = m_frame;
        m_queue->Post([frame, changes] { frame->ApplyToolChanges(changes); });
    }
    void Copying(size_t index, size_t count, const wxString& name) override
    {
        MainFrame* frame = m_frame;
        m_queue->Post(
            [frame, index, count, name]
            {
                // The progress counts from the first copy, not from the question.
                if (!frame->m_copyProgress)
                    frame->m_copyProgress = std::make_unique<CopyProgress>(frame);
                frame->m_copyProgress->Copying(index, count, name);
            });
    }
    void CopyingDone() override
    {
        MainFrame* frame = m_frame;
        m_queue->Post([frame] { frame->m_copyProgress.reset(); });
    }

  private:
    MainFrame* m_frame;
    std::shared_ptr<WindowQueue> m_queue;
};

void MainFrame::StartupFileCheck()
{
    GameLink* link = m_gameLink.get();
    FileInstaller* installer = m_installer.get();
    std::shared_ptr<WindowQueue> queue = m_queue;
    // Without the client's own folder the scan finds nothing (no path is built from
    // an empty folder), so nothing is offered and no list is written.
    RunOnLink(
        [this, link, installer, queue]
        {
            installer->Scan();
            InstallShown shown(this, queue);
            link->InstallPendingFiles(this, *installer, shown);
            if (installer->m_scriptsChanged && !installer->m_firstInstall)
                installer->SyncScriptSection();
        });
}

void MainFrame::InstallPendingFiles()
{
    GameLink* link = m_gameLink.get();
    FileInstaller* installer = m_installer.get();
    std::shared_ptr<WindowQueue> queue = m_queue;
    RunOnLink(
        [this, link, installer, queue]
        {
            InstallShown shown(this, queue);
            link->InstallPendingFiles(this, *installer, shown);
        });
}

void MainFrame::OnUpdate(wxCommandEvent&)
{
    // The link's flags are read only while it is idle.
    if (LinkBusy())
        return;
    if (m_installer->m_filesChanged)
    {
        InstallPendingFiles();
        return;
    }
    GameLink* link = m_gameLink.get();
    FileInstaller* installer = m_installer.get();
    Prompts* prompts = m_linkPrompts;
    RunWithPollPaused(PollRestart::IfRunning,
                      [this, link, installer, prompts]
                      {
                          if (link->UpdateScripts(*installer))
                              prompts->Message(this, "Update status", "Update successful!",
                                               kInformation);
                          else
                              prompts->Message(this, "Update error", kUpdateFailed,
                                               wxOK | wxICON_ERROR | wxCENTRE);
                      });
}
