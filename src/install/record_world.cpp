// Which worlds hold which script files: the world lists in memory and their
// record in the file list.
#include "install/file_installer.h"
#include "platform/text_bytes.h"

int FileInstaller::WorldIndex(const wxArrayString& worlds, const wxString& worldName)
{
    for (size_t i = 0; i < worlds.size(); ++i)
        if (zv::AsciiEqualNoCase(worlds[i], worldName))
            return static_cast<int>(i);
    return wxNOT_FOUND;
}

bool FileInstaller::RecordWorld(const wxString& worldName, bool add)
{
    for (wxArrayString& worlds : m_worldLists)
    {
        const int found = WorldIndex(worlds, worldName);
        if (add && found == wxNOT_FOUND)
            worlds.Add(worldName);
        else if (!add && found != wxNOT_FOUND)
            worlds.RemoveAt(static_cast<size_t>(found));
    }
    // One atomic rewrite from memory: a crash leaves the old list or the new one,
    // and the world lists of every file are in it either way.
    return RewriteScriptSection();
}
