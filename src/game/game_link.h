// The rest of the client talks to the running game through this object; it
// owns the one engine connection and carries the client's CAOS queries.
#pragma once

#include "game/caos_connection.h"
#include "game/poll_decision.h"
#include "prompts/prompts.h"

#include <memory>

class FileInstaller;
class wxWindow;

// What the install sequence changes in the window as it goes, in step with its
// boxes.
class InstallView
{
  public:
    virtual ~InstallView() = default;
    virtual void ApplyTools(const ToolChanges& changes) = 0;
    // Before each copy: the file's place among those copied (from 1), their number, its name.
    virtual void Copying(size_t index, size_t count, const wxString& name) = 0;
    // The copying is over, before the outcome is told.
    virtual void CopyingDone() = 0;
};

class GameLink
{
  public:
    // A link for queries only: its operations have no one to show boxes to.
    GameLink();
    // The main window gives its prompts: the link's operations show their boxes there.
    explicit GameLink(Prompts& prompts);
    ~GameLink();
    GameLink(const GameLink&) = delete;
    GameLink& operator=(const GameLink&) = delete;

    // The connection, not owned by the caller.
    CaosConnection* GetConnection() { return m_connection.get(); }

    // One round of the poll's questions: whether a world is loaded and which,
    // whether data files wait, and for a world to work on its mark and whether
    // scripts wait for it.
    PollFacts AskGame(FileInstaller& installer);
    // The poll's probe: true when the engine answered at all.
    bool ProbeEngine();
    // The install check's test: any answer means the game runs, and files
    // copied under it could crash it.
    bool IsGameRunning();

    // False only when the engine answered exactly "0" to the mark query: a
    // link that cannot ask offers no second assimilation.
    bool IsAssimilated();

    // The drone query's report; empty after a failed exchange. At the start-up
    // world the query is not sent, the report is empty and atStartup is set
    // (otherwise left as it was).
    wxString GetDroneReport(bool& atStartup);

    // Tests the drone for the virus and, when it is infected and the user says
    // so, kills it; every outcome is told in a box over parent. A moniker that
    // is not letters, digits and dashes is refused as "Not a valid drone" and
    // nothing is sent. A query-only link does nothing.
    void CheckDroneForVirus(wxWindow* parent, const wxString& moniker, const wxString& name);

    // The install sequence for pending data files (nothing when none are): asks,
    // refuses while the game runs, copies, tells how it went in a box over
    // parent, and sets the tools as it goes (body in game_link_install.cpp).
    // A query-only link does nothing.
    void InstallPendingFiles(wxWindow* parent, FileInstaller& installer, InstallView& view);

    // The script operations on the loaded world (bodies in game_link_scripts.cpp).
    // Each asks for the world first and sends nothing else without one; an engine
    // that refuses a request is reported in the log and ends the operation, keeping
    // what went in before. True when every step, the file list's rewrite included,
    // succeeded.
    //
    // Injects every event script, sets the mark, runs every install part and
    // records the world for every script file.
    bool Assimilate(FileInstaller& installer);
    // Runs every remove part with the mark cleared, clears the mark once more and
    // takes the world out of every world list.
    bool CleanSweep(FileInstaller& installer);
    // Removes, injects and installs again the script files not yet recorded for the
    // world, and records it for them.
    bool UpdateScripts(FileInstaller& installer);

  private:
    std::unique_ptr<CaosConnection> m_connection;
    // Where the link's operations show their boxes; not owned, null for a query-only link.
    Prompts* m_prompts = nullptr;
};

// How the game's engine is started: engine.exe in the game's folder, with the
// game's name as its one argument. The process gets the argument vector, so
// blanks, quotes or a ";" in the folder's path reach no shell and split
// nothing; the command line is what a player would type, for messages.
struct EngineCommand
{
    wxString program;
    wxString argument;
    wxString commandLine;
};
EngineCommand EngineCommandIn(const wxString& gameDir);
