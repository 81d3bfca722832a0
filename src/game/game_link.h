// The rest of the client talks to the running game through this object; it
// owns the one engine connection and carries the client's CAOS queries.
#pragma once

#include "game/caos_connection.h"
#include "prompts/prompts.h"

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

private:
    CaosConnection* m_connection;
    // Where the link's operations show their boxes; not owned, null for a query-only link.
    Prompts* m_prompts = nullptr;
};

// The game name that prefixes the engine's shared objects.
extern const char kGameName[];
