#include "game/game_link.h"

#include "game/caos_texts.h"
#include "install/file_installer.h"
#include "install/game_paths.h"
#include "install/startup_world.h"
#include "platform/text_bytes.h"

EngineCommand EngineCommandIn(const wxString& gameDir)
{
    EngineCommand command;
    command.program = JoinPath(gameDir, "engine.exe");
    command.argument = kGameName;
    command.commandLine = "\"" + command.program + "\" " + command.argument;
    return command;
}

GameLink::GameLink() : m_connection(std::make_unique<CaosConnection>(kGameName)) {}

GameLink::GameLink(Prompts& prompts) : GameLink()
{
    m_prompts = &prompts;
}

GameLink::~GameLink() = default;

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
    if (IsStartupWorldExactly(world))
    {
        atStartup = true;
        return wxString();
    }
    wxString report;
    m_connection->Execute(zv::FromBytes(zv::caos::kDroneQuery), report);
    return report;
}

PollFacts GameLink::AskGame(FileInstaller& installer)
{
    PollFacts facts;
    facts.worldLoaded = m_connection->IsWorldLoaded(facts.worldName);
    facts.filesChanged = installer.m_filesChanged;
    if (AsksMark(facts))
    {
        facts.assimilated = IsAssimilated();
        if (facts.assimilated)
            facts.newScripts = installer.HasNewScripts(facts.worldName);
    }
    return facts;
}

bool GameLink::ProbeEngine()
{
    wxString ignored;
    return m_connection->Execute(zv::FromBytes(zv::caos::kPollProbe), ignored);
}

bool GameLink::IsGameRunning()
{
    wxString ignored;
    return m_connection->Execute(zv::FromBytes(zv::caos::kInstallProbe), ignored);
}
