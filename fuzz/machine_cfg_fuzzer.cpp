// Reads arbitrary bytes as a machine.cfg. Every folder must come out a
// complete path without the file's quotes or line ends, and a line added at
// the end must win for its folder without touching the others.
#include "fuzz_check.h"
#include "install/game_directories.h"
#include "install/game_paths.h"

#include <wx/filefn.h>

#include <cstdint>
#include <string>

namespace
{

const char kGameDir[] = "/game";

bool Complete(const wxString& folder)
{
    if (folder.StartsWith(wxString(kGameDir) + wxFILE_SEP_PATH))
        return true;
    if (folder.empty())
        return false;
    const wxUniChar c = folder[0];
    return c == '/' || c == '\\' ||
           (folder.length() >= 2 && folder[1] == ':' &&
            ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_gameDir = kGameDir;
    const std::string cfg(reinterpret_cast<const char*>(data), size);
    const GameDirectories dirs = GameDirectories::Parse(cfg);
    for (int i = 0; i < GameFolderCount; ++i)
    {
        const wxString& folder = dirs.Folder(static_cast<GameFolder>(i));
        FUZZ_CHECK(Complete(folder));
        FUZZ_CHECK(folder.find_first_of("\"\r\n") == wxString::npos);
        // Nothing beyond what the file holds (and the game's folder before it).
        FUZZ_CHECK(folder.length() <= size + sizeof kGameDir);
    }

    const GameDirectories later =
        GameDirectories::Parse(cfg + "\n\"Sounds Directory\" \"C:\\late\\Sounds\"\r\n");
    FUZZ_CHECK(later.Folder(Sounds) == "C:\\late\\Sounds");
    for (int i = 0; i < GameFolderCount; ++i)
        if (i != Sounds)
            FUZZ_CHECK(later.Folder(static_cast<GameFolder>(i)) ==
                       dirs.Folder(static_cast<GameFolder>(i)));
    return 0;
}
