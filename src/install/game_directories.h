// The game's folders that receive data files, as machine.cfg names them.
#pragma once

#include <string>
#include <wx/string.h>

enum GameFolder
{
    Backgrounds,
    BodyData,
    Catalogue,
    Genetics,
    Images,
    OverlayData,
    ResourceFiles,
    Sounds,
    GameFolderCount
};

class GameDirectories
{
  public:
    // Builds the map from g_gameDir and its machine.cfg; without a readable
    // machine.cfg every folder is the game's default one. A game under Wine
    // names its folders with the drives of its prefix.
    static GameDirectories Read();
    // The same from the bytes of a machine.cfg (the rules of Read after the file
    // is read). With a Wine prefix, a path with a drive letter is turned into the
    // Linux path that the prefix's drive gives it; a Windows path without one (a
    // leading backslash, a network path) names no drive and is not reachable.
    static GameDirectories Parse(const std::string& machineCfg,
                                 const wxString& winePrefix = wxString());
    // Every slot set to g_gameDir + its default folder name.
    static GameDirectories Defaults();
    // The folder's name in a standard installation, inside the game's folder.
    static const char* DefaultName(GameFolder folder);

    // One folder; always a complete path, or machine.cfg's own text when no
    // drive of the game's Wine prefix holds it.
    const wxString& Folder(GameFolder folder) const { return m_folders[folder]; }
    // False when no drive of the game's Wine prefix holds the folder: it is missing.
    bool Reachable(GameFolder folder) const { return m_reachable[folder]; }

    // The folder that receives a data file of that name, or empty when no kind matches.
    wxString FolderFor(const wxString& fileName) const;
    // The kind of folder a data file of that name belongs in; false when none.
    static bool KindFor(const wxString& fileName, GameFolder& kind);

  private:
    wxString m_folders[GameFolderCount];
    bool m_reachable[GameFolderCount] = {true, true, true, true, true, true, true, true};
};
