#include "game/game_link.h"

const char kGameName[] = "Docking Station";

GameLink::GameLink() : m_connection(new CaosConnection(kGameName))
{
}

GameLink::~GameLink()
{
    delete m_connection;
}

bool GameLink::IsAssimilated()
{
    wxString reply;
    const bool answered = m_connection->Execute("outv game \"zorvani_assimilated\"", reply);
    return !(answered && reply == "0");
}
