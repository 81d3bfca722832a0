/*
 * Fills in the registry file on a machine where no setup program wrote one, and hands it back as
 * the registry to read. OpenRegistryForLocating chooses between the system's registry and this
 * path, on which PlacesOfThisMachine gathers the candidate folders and CompleteRegistryFile tries
 * them. The game comes from the registry file, then from the Wine prefixes, and the player is
 * asked only when the client's key is missing too. New values are collected in one list, set in
 * the registry in memory and then stored in the file. Problems on the way become lines in notes,
 * and the start goes on.
 */
#include "install/first_start.h"
#include "install/game_paths.h"
#include "install/locate_game.h"
#include "platform/wine_prefix.h"

#include <filesystem>
#include <system_error>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace fs = std::filesystem;

namespace
{

const char kMachineRoot[] = "HKEY_LOCAL_MACHINE\\";

// The test for empty comes first because JoinPath would turn an empty folder into "/machine.cfg",
// a file at the root.
bool HoldsGame(const wxString& folder)
{
    return !folder.empty() && wxFileExists(JoinPath(folder, "machine.cfg"));
}

// Removes one separator at most, so "/games/ds/" becomes "/games/ds", and later joins do not
// double it.
wxString WithoutTrailingSeparator(wxString folder)
{
    if (!folder.empty() && folder.Last() == wxFILE_SEP_PATH)
        folder.RemoveLast();
    return folder;
}

fs::path ToPath(const wxString& text)
{
    return fs::u8path(std::string(text.utf8_str()));
}

// Copies the shipped add-on into a folder beside the target, then puts it in
// place in one step: a start that breaks off leaves no half-filled source
// folder that the next start would take as the player's. The files keep their
// times, which the file list compares.
bool CopyAddOn(const wxString& from, const wxString& to, wxString& reason)
{
    std::error_code ec;
    const fs::path source = ToPath(from);
    const fs::path target = ToPath(to);
    fs::path staging = target;
    staging += ".new";
    // A start that broke off may have left this folder behind. copy_file without options fails on
    // a file that exists, so the copy has to begin with an empty folder.
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    // The iterator gives a folder before its contents, so the folder for each copied file has been
    // made by the time the file comes up.
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
    {
        // The path below the source is kept: "sub/a.cos" under source lands in "sub/a.cos" under
        // the staging folder.
        const fs::path copy = staging / fs::relative(it->path(), source, ec);
        if (ec)
            break;
        if (it->is_directory(ec))
            fs::create_directories(copy, ec);
        else if (it->is_regular_file(ec) && fs::copy_file(it->path(), copy, ec))
            fs::last_write_time(copy, fs::last_write_time(it->path(), ec), ec);
        if (ec)
            break;
    }
    // Both folders have the same parent, so this is a rename and not a second copy. The caller has
    // checked that no target folder exists yet.
    if (!ec)
        fs::rename(staging, target, ec);
    if (ec)
    {
        // The message is taken before the cleanup, because remove_all writes its own result into
        // ec.
        reason = wxString::FromUTF8(ec.message());
        fs::remove_all(staging, ec);
        return false;
    }
    return true;
}

// Makes the client's folder when missing, with the shipped add-on's files as
// its source folder when it has none yet.
void PrepareClientFolder(const wxString& folder, const wxString& shippedAddOn,
                         std::vector<wxString>& notes)
{
    if (!wxDirExists(folder) && !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
    {
        notes.push_back("The Zorvani folder " + folder +
                        " could not be made: " + wxSysErrorMsgStr(wxSysErrorCode()));
        return;
    }
    const wxString files = JoinPath(folder, "files");
    // A "files" folder that exists is left as it is, even when empty, so the player's own files
    // are not mixed with the shipped ones.
    if (shippedAddOn.empty() || !wxDirExists(shippedAddOn) || wxDirExists(files))
        return;
    wxString reason;
    if (CopyAddOn(shippedAddOn, files, reason))
        notes.push_back("The add-on's files from " + shippedAddOn + " are in " + files);
    else
        notes.push_back("The add-on's files from " + shippedAddOn + " could not be copied into " +
                        files + ": " + reason);
}

} // namespace

bool FindGameUnderWine(const std::vector<wxString>& prefixes, wxString& folder,
                       std::vector<wxString>& notes)
{
    // system.reg holds only the machine's branch, so its keys lack the root. sizeof counts the
    // closing zero, hence the - 1: 20 bytes, 19 characters to skip.
    const wxString key = wxString(kGameKey).Mid(sizeof(kMachineRoot) - 1);
    for (const wxString& prefix : prefixes)
    {
        if (!wxDirExists(prefix))
            continue;
        const wxString systemReg = JoinPath(prefix, "system.reg");
        std::string text;
        wxString windowsPath;
        wxString linuxPath;
        wxString why;
        // Each step needs what the one before it filled in: the text, then the Windows path, then
        // the Linux path. The first that fails sets why, and an empty why means that all passed.
        if (!zv::RegistryFile::ReadBytes(systemReg, text))
            why = "no readable system.reg";
        else if (!zv::ReadSystemRegString(text, key, "Directory", windowsPath) ||
                 windowsPath.empty())
            why = "its registry names no Docking Station folder";
        else if (!zv::MapWindowsPath(prefix, windowsPath, linuxPath))
            why = "no drive of the prefix holds " + windowsPath;
        else if (!HoldsGame(linuxPath))
            why = linuxPath + " holds no machine.cfg";
        if (why.empty())
        {
            // folder is written only on success, so after a failed search the caller still has the
            // name it passed in.
            folder = linuxPath;
            return true;
        }
        notes.push_back("No Docking Station in the Wine prefix " + prefix + ": " + why);
    }
    return false;
}

std::unique_ptr<zv::RegistryFile> CompleteRegistryFile(const FirstStartPlaces& places,
                                                       const AskFolders& ask,
                                                       std::vector<wxString>& notes)
{
    // The library's own complaints (a folder it cannot list) would come as boxes.
    wxLogNull loggingOff;
    auto registry = std::make_unique<zv::RegistryFile>(zv::RegistryFile::Load(places.registryFile));
    std::vector<zv::RegistryValue> found;

    // A client key without a folder name counts as known but not named: the player is not asked,
    // and the default folder is used.
    const bool clientKnown = registry->KeyExists(zv::kClientKey);
    wxString clientDir;
    registry->QueryString(zv::kClientKey, "Directory", clientDir);
    const bool clientNamed = !clientDir.empty();
    if (!clientNamed)
        clientDir = places.defaultClientDir;

    wxString gameDir;
    registry->QueryString(kGameKey, "Directory", gameDir);
    gameDir = WithoutTrailingSeparator(gameDir);
    bool gameValid = HoldsGame(gameDir);
    // Wine is searched only when the registry's own folder holds no game. A folder found there
    // replaces the registered one.
    if (!gameValid && FindGameUnderWine(places.winePrefixes, gameDir, notes))
    {
        gameValid = true;
        found.push_back({kGameKey, "Directory", gameDir});
        notes.push_back("Found Docking Station under Wine: " + gameDir);
    }

    if (!clientKnown && !gameValid)
    {
        // The answers go into copies that start out as the suggestions. A game folder that is
        // named but holds no game is still offered, as a starting point.
        wxString chosenClient = clientDir;
        wxString chosenGame = gameDir;
        if (!ask || !ask(chosenClient, chosenGame))
        {
            // Nothing has been added to found's values in the registry at this point, so a cancel
            // stores nothing and the next start can ask again.
            registry->SetMissingKeyHelp(zv::RegistryFileHelp(places.registryFile));
            return registry;
        }
        clientDir = WithoutTrailingSeparator(chosenClient);
        found.push_back({kGameKey, "Directory", WithoutTrailingSeparator(chosenGame)});
        PrepareClientFolder(clientDir, places.shippedAddOn, notes);
        found.push_back({zv::kClientKey, "Directory", clientDir});
    }
    else if (!clientNamed)
    {
        PrepareClientFolder(clientDir, places.shippedAddOn, notes);
        found.push_back({zv::kClientKey, "Directory", clientDir});
    }

    if (found.empty())
        return registry;
    // The values are set in memory before the file is tried, so this run can use them even if
    // storing fails.
    for (const zv::RegistryValue& value : found)
        registry->Set(value.key, value.name, value.value);
    wxString reason;
    if (zv::StoreRegistryValues(places.registryFile, found, reason))
        notes.push_back("The folders are written into " + places.registryFile);
    else
        notes.push_back("The folders could not be written into " + places.registryFile + " (" +
                        reason + "); the next start looks for them again");
    return registry;
}

FirstStartPlaces PlacesOfThisMachine()
{
    FirstStartPlaces places;
    places.registryFile = zv::RegistryFileInUse();

    const wxString home = wxGetHomeDir();
    wxString data;
    // The XDG rules call for an absolute path here, so a relative one is ignored like a missing
    // one.
    if (!wxGetEnv("XDG_DATA_HOME", &data) || data.empty() || !wxIsAbsolutePath(data))
        data = JoinPath(JoinPath(home, ".local"), "share");
    places.defaultClientDir = JoinPath(data, "zorvani");

    // The package puts the add-on below share/ beside the program's bin/ folder.
    wxFileName shipped(wxStandardPaths::Get().GetExecutablePath());
    // For a program at /usr/bin/client this drops "bin" and gives /usr/share/zorvani-client/files.
    // GetPath leaves out the program's name.
    shipped.RemoveLastDir();
    shipped.AppendDir("share");
    shipped.AppendDir("zorvani-client");
    shipped.AppendDir("files");
    places.shippedAddOn = shipped.GetPath();

    wxString prefix;
    if (wxGetEnv("WINEPREFIX", &prefix) && !prefix.empty())
        places.winePrefixes.push_back(WithoutTrailingSeparator(prefix));
    const wxString standard = JoinPath(home, ".wine");
    // A WINEPREFIX that names ~/.wine itself is not listed twice, which would search it twice and
    // repeat its note.
    if (places.winePrefixes.empty() || places.winePrefixes[0] != standard)
        places.winePrefixes.push_back(standard);
    return places;
}

std::unique_ptr<zv::RegistrySource> OpenRegistryForLocating(const AskFolders& ask,
                                                            std::vector<wxString>& notes)
{
    if (zv::RegistryFileInUse().empty())
        return zv::OpenSystemRegistry();
    return CompleteRegistryFile(PlacesOfThisMachine(), ask, notes);
}
