#include "install/game_directories.h"
#include "install/game_paths.h"
#include "platform/text_bytes.h"
#include "platform/whole_file.h"
#include "platform/wine_prefix.h"

#include <iterator>
#include <wx/file.h>
#include <wx/filefn.h>

namespace
{

struct FolderKey
{
    GameFolder slot;
    const char* key;
    const char* defaultName;
};

constexpr FolderKey kFolderKeys[] = {
#include "install/game_folders.inc"
};

constexpr bool InSlotOrder()
{
    for (int i = 0; i < GameFolderCount; ++i)
        if (kFolderKeys[i].slot != i)
            return false;
    return true;
}
static_assert(std::size(kFolderKeys) == GameFolderCount,
              "game_folders.inc has a row for every slot");
static_assert(InSlotOrder(), "game_folders.inc lists the slots in GameFolder's order");

bool IsAbsolute(const std::string& value)
{
    if (value.empty())
        return false;
    if (value[0] == '/' || value[0] == '\\')
        return true;
    char c = value[0];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter && value.size() >= 2 && value[1] == ':';
}

} // namespace

const char* GameDirectories::DefaultName(GameFolder folder)
{
    return kFolderKeys[folder].defaultName;
}

GameDirectories GameDirectories::Defaults()
{
    GameDirectories dirs;
    for (int i = 0; i < GameFolderCount; ++i)
        dirs.m_folders[i] = JoinPath(g_gameDir, kFolderKeys[i].defaultName);
    return dirs;
}

GameDirectories GameDirectories::Read()
{
    wxString path = JoinPath(g_gameDir, "machine.cfg");
    if (!wxFileExists(path))
        return Defaults();
    std::string bytes;
    // A machine.cfg we cannot read (locked, no permission) tells us nothing, so
    // the game's standard layout is the best guess; wxFile has logged why.
    if (!ReadWholeFile(path, bytes))
        return Defaults();
    return Parse(bytes, zv::GameWinePrefix(g_gameDir));
}

GameDirectories GameDirectories::Parse(const std::string& machineCfg, const wxString& winePrefix)
{
    std::string values[GameFolderCount];
    size_t start = 0;
    for (;;)
    {
        size_t end = machineCfg.find('\n', start);
        size_t stop = end == std::string::npos ? machineCfg.size() : end;
        for (int i = 0; i < GameFolderCount; ++i)
        {
            std::string prefix = std::string("\"") + kFolderKeys[i].key + "\" ";
            if (stop - start >= prefix.size() &&
                machineCfg.compare(start, prefix.size(), prefix) == 0)
            {
                values[i] = machineCfg.substr(start + prefix.size(), stop - start - prefix.size());
                break;
            }
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    GameDirectories dirs;
    for (int i = 0; i < GameFolderCount; ++i)
    {
        std::string value;
        for (char c : values[i])
            if (c != '"' && c != '\n' && c != '\r')
                value += c;
        wxString folder = NameFromBytes(value);
        // Under Wine the game writes Windows paths, which on Linux would name
        // files beside the client; a path starting with "/" is the player's own.
        if (!winePrefix.empty() && IsAbsolute(value) && value[0] != '/')
        {
            wxString mapped;
            dirs.m_reachable[i] = zv::MapWindowsPath(winePrefix, folder, mapped);
            dirs.m_folders[i] = dirs.m_reachable[i] ? mapped : folder;
            continue;
        }
        dirs.m_folders[i] = IsAbsolute(value) ? folder : g_gameDir + wxFILE_SEP_PATH + folder;
    }
    return dirs;
}

bool GameDirectories::KindFor(const wxString& fileName, GameFolder& kind)
{
    // AfterLast gives the whole name when there is no dot.
    wxString ext = fileName.AfterLast('.');
    auto is = [&ext](const char* e) { return zv::AsciiEqualNoCase(ext, e); };
    if (is("blk"))
        kind = Backgrounds;
    else if (is("att"))
        kind = BodyData;
    else if (is("catalogue"))
        kind = Catalogue;
    else if (is("gen") || is("gno"))
        kind = Genetics;
    else if (is("c16") || is("s16"))
        kind = fileName.StartsWith("over_") && fileName.length() == 5 + 8 ? OverlayData : Images;
    else if (is("agent") || is("agents"))
        kind = ResourceFiles;
    else if (is("wav"))
        kind = Sounds;
    else
        return false;
    return true;
}

wxString GameDirectories::FolderFor(const wxString& fileName) const
{
    GameFolder kind;
    if (!KindFor(fileName, kind))
        return wxString();
    return m_folders[kind];
}
