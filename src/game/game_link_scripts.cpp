// Assimilate, Clean sweep and Update: the script files' texts sent to the loaded
// world, each judged by its reply, and the world recorded in the file list.
#include "game/caos_texts.h"
#include "game/game_link.h"
#include "install/file_installer.h"
#include "platform/text_bytes.h"

#include <wx/log.h>

namespace
{

// The engine's reply goes in as an argument: a world's scripts can print "%s" or
// any other byte, and a multi-line error reply stays whole.
bool EngineReport(const wxString& reply)
{
    wxLogMessage("DS engine says: %s", reply);
    return false;
}

// Each event script goes in one request; the engine answers "OK" for a script it
// took. What went in before a refusal stays in the world: no rollback.
bool InjectEventScripts(CaosConnection& link, const wxString& eventText)
{
    for (const wxString& request : FileInstaller::SplitEventScripts(eventText))
    {
        wxString reply;
        if (!link.Execute(request, reply) || reply != "OK")
            return EngineReport(reply);
    }
    return true;
}

// Install, remove and removal texts print nothing when they run cleanly.
bool RunQuietText(CaosConnection& link, const wxString& text)
{
    wxString reply;
    if (!link.Execute(text, reply) || !reply.empty())
        return EngineReport(reply);
    return true;
}

// A mark is sent for its effect alone; its reply decides nothing.
void SendMark(CaosConnection& link, std::string_view mark)
{
    wxString ignored;
    link.Execute(zv::FromBytes(mark), ignored);
}

} // namespace

bool GameLink::Assimilate(FileInstaller& installer)
{
    wxString world;
    if (!m_connection->IsWorldLoaded(world))
        return false;
    wxString installText, eventText;
    installer.CollectScripts(installText, eventText);
    if (!InjectEventScripts(*m_connection, eventText))
        return false;
    SendMark(*m_connection, zv::caos::kAssimilatedMark);
    if (!RunQuietText(*m_connection, installText))
        return false;
    return installer.RecordWorld(world, true);
}

bool GameLink::CleanSweep(FileInstaller& installer)
{
    wxString world;
    if (!m_connection->IsWorldLoaded(world))
        return false;
    if (!RunQuietText(*m_connection, installer.BuildRemovalText()))
        return false;
    SendMark(*m_connection, zv::caos::kClearedMark);
    return installer.RecordWorld(world, false);
}

bool GameLink::UpdateScripts(FileInstaller& installer)
{
    wxString world;
    if (!m_connection->IsWorldLoaded(world))
        return false;
    wxString installText, eventText, removeText;
    installer.CollectNewScripts(world, installText, eventText, removeText);
    if (!RunQuietText(*m_connection, removeText))
        return false;
    if (!InjectEventScripts(*m_connection, eventText))
        return false;
    if (!RunQuietText(*m_connection, installText))
        return false;
    return installer.RecordWorld(world, true);
}
