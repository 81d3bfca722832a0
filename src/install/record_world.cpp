// Which worlds hold which script files: the world lists in memory and their
// record in the file list.
#include "install/file_installer.h"
#include "platform/text_bytes.h"

bool FileInstaller::RecordWorld(const wxString& worldName, bool add)
{
    for (wxArrayString& worlds : m_worldLists)
    {
        size_t found = 0;
        while (found < worlds.size() && !zv::AsciiEqualNoCase(worlds[found], worldName))
            ++found;
        if (add && found == worlds.size())
            worlds.Add(worldName);
        else if (!add && found < worlds.size())
            worlds.RemoveAt(found);
    }
    // One atomic rewrite from memory: a crash leaves the old list or the new one,
    // and the world lists of every file are in it either way.
    return RewriteScriptSection();
}
