// The rest of the client talks to the running game through this object; it
// owns the one engine connection and carries the client's CAOS queries.
#pragma once

#include "game/caos_connection.h"
#include "prompts/prompts.h"

class FileInstaller;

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
    CaosConnection* GetConnection() { return m_connection; }

    // False only when the engine answered exactly "0" to the mark query: a
    // link that cannot ask offers no second assimilation.
    bool IsAssimilated();

    // The drone query's report; empty after a failed exchange. At the start-up
    // world the query is not sent, the report is empty and atStartup is set
    // (otherwise left as it was).
    wxString GetDroneReport(bool& atStartup);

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
    CaosConnection* m_connection;
    // Where the link's operations show their boxes; not owned, null for a query-only link.
    Prompts* m_prompts = nullptr;
};

// The game name that prefixes the engine's shared objects.
extern const char kGameName[];
