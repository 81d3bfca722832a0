// Assimilate, Clean sweep and Update: the script files' texts sent to the loaded
// world, each judged by its reply, and the world recorded in the file list.
#include "game/caos_texts.h"
#include "game/game_link.h"
#include "install/file_installer.h"
#include "platform/text_bytes.h"
#include "scripts/event_scripts.h"
#include "scripts/script_texts.h"

#include <wx/log.h>

namespace
{

// The engine's reply goes in as an argument: a world's scripts can print "%s" or
// any other byte, and a multi-line error reply stays whole. The line after it
// says which script file the refused request came from, so an author can find it.
bool EngineReport(const wxString& reply, const zv::TracedText& request,
                  const zv::SourceFiles& files)
{
    wxLogMessage("DS engine says: %s", reply);
    wxLogMessage("%s", zv::DescribeFailedRequest(request, files));
    return false;
}

// Each event script goes in one request; the engine answers "OK" for a script it
// took. What went in before a refusal stays in the world: no rollback.
bool InjectEventScripts(CaosConnection& link, const zv::ScriptTexts& texts)
{
    for (const zv::TracedText& request : zv::SplitEventScripts(texts.event))
    {
        wxString reply;
        // A wide literal: a narrow one is converted through the locale at every comparison.
        if (!link.Execute(request.Text(), reply) || reply != L"OK")
            return EngineReport(reply, request, texts.files);
    }
    return true;
}

// Install, remove and removal texts print nothing when they run cleanly.
bool RunQuietText(CaosConnection& link, const zv::TracedText& text, const zv::SourceFiles& files)
{
    wxString reply;
    if (!link.Execute(text.Text(), reply) || !reply.empty())
        return EngineReport(reply, text, files);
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
    zv::ScriptTexts texts;
    installer.CollectScripts(texts);
    if (!InjectEventScripts(*m_connection, texts))
        return false;
    SendMark(*m_connection, zv::caos::kAssimilatedMark);
    if (!RunQuietText(*m_connection, texts.install, texts.files))
        return false;
    return installer.RecordWorld(world, true);
}

bool GameLink::CleanSweep(FileInstaller& installer)
{
    wxString world;
    if (!m_connection->IsWorldLoaded(world))
        return false;
    zv::ScriptTexts texts;
    installer.BuildRemovalText(texts);
    if (!RunQuietText(*m_connection, texts.remove, texts.files))
        return false;
    SendMark(*m_connection, zv::caos::kClearedMark);
    return installer.RecordWorld(world, false);
}

bool GameLink::UpdateScripts(FileInstaller& installer)
{
    wxString world;
    if (!m_connection->IsWorldLoaded(world))
        return false;
    zv::ScriptTexts texts;
    installer.CollectNewScripts(world, texts);
    if (!RunQuietText(*m_connection, texts.remove, texts.files))
        return false;
    if (!InjectEventScripts(*m_connection, texts))
        return false;
    if (!RunQuietText(*m_connection, texts.install, texts.files))
        return false;
    return installer.RecordWorld(world, true);
}
