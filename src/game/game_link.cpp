#include "game/game_link.h"

#include "game/caos_texts.h"
#include "platform/text_bytes.h"

const char kGameName[] = "Docking Station";

GameLink::GameLink() : m_connection(new CaosConnection(kGameName)) {}

GameLink::GameLink(Prompts& prompts) : GameLink()
{
    m_prompts = &prompts;
}

GameLink::~GameLink()
{
    delete m_connection;
}

bool GameLink::IsAssimilated()
{
    wxString reply;
    const bool answered = m_connection->Execute(zv::FromBytes(zv::caos::kMarkQuery), reply);
    return !(answered && reply == "0");
}

wxString GameLink::GetDroneReport(bool& atStartup)
{
    wxString world;
    m_connection->Execute(zv::FromBytes(zv::caos::kWorldName), world);
    if (world == "Startup")
    {
        atStartup = true;
        return wxString();
    }
    wxString report;
    m_connection->Execute(zv::FromBytes(zv::caos::kDroneQuery), report);
    return report;
}
