// The client's own files: the source folder, the file list that records what
// was installed, and the copying of data files into the game's folders.
//
// The bodies are split by concern: file_scan.cpp (the source folder against the
// list), file_install.cpp (copying data files), file_list_store.cpp (reading and
// replacing the list on disk), installer_messages.cpp (what the user is told);
// file_list.h holds the list's format and its model.
#pragma once

#include "install/addon_backup.h"
#include "install/file_list.h"
#include "prompts/prompts.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include <wx/arrstr.h>
#include <wx/dynarray.h>
#include <wx/string.h>

class wxFile;
class wxWindow;
namespace zv
{
struct ScriptTexts;
}

class FileInstaller
{
  public:
    explicit FileInstaller(Prompts& prompts) : m_prompts(prompts) {}

    // Lists the source folder once, fills the name and stamp arrays and the world
    // lists, and sets the three flags from the file list.
    void Scan();
    // Copies the data files that are new or changed and writes the data section;
    // appends every file that could not be placed to failed. True when none failed
    // and the new list is in place.
    bool InstallFiles(wxArrayString& failed);
    // Copies one data file into its game folder under its lower-cased name and logs
    // one line; a game file the add-on did not put there is kept in backup/ first
    // (one more line), and is not overwritten when it cannot be. True when copied,
    // and when deliberately skipped because no game folder takes files of its kind
    // (so it is not offered again and again).
    bool InstallFile(const wxString& name);
    // Opens the file list for reading and, when temp is given, the temporary list
    // for writing, empty. Shows its own messages; false (nothing shown) when there
    // is no file list.
    bool OpenFileList(wxFile& list, wxFile* temp);
    // Rewrites the script section from the scanned script files, keeping the world
    // lists of files whose stamps did not change.
    void SyncScriptSection();
    // The box that lists the files that failed to install.
    void ReportFailures(wxWindow* parent, const wxArrayString& failed);
    // True when some script file has not been injected into this world yet; never
    // for the game's start-up world.
    bool HasNewScripts(const wxString& worldName) const;

    // Rewrites the script section from memory (every script file with its stamp and
    // world list, names lower-cased), keeping the header and data section. True when
    // the new list is in place; OpenFileList's messages where it fails, and "Could
    // not delete old file" when the new list cannot take the old one's place; none
    // when there is no file list.
    bool RewriteScriptSection();

    // Script handling (script_collection.cpp, record_world.cpp): the script files
    // are read and cut by the parser afresh for every call; nothing parsed is kept.
    //
    // The install text and the event text of every script file, each part followed
    // by one blank. A file that cannot be read adds nothing.
    void CollectScripts(wxString& installText, wxString& eventText) const;
    // The install, event and remove texts of the script files whose world list lacks
    // worldName (compared without regard to ASCII case).
    void CollectNewScripts(const wxString& worldName, wxString& installText, wxString& eventText,
                           wxString& removeText) const;
    // The remove parts of every script file, whatever its world list, then the
    // cleared mark.
    wxString BuildRemovalText() const;
    // The same texts, each character traced to its script file, so that a request
    // the engine refuses can be named by file and line. BuildRemovalText fills
    // texts.remove.
    void CollectScripts(zv::ScriptTexts& texts) const;
    void CollectNewScripts(const wxString& worldName, zv::ScriptTexts& texts) const;
    void BuildRemovalText(zv::ScriptTexts& texts) const;
    // One script-install request per "endm" of eventText, in order.
    static wxArrayString SplitEventScripts(const wxString& eventText);
    // Adds worldName to every script file's world list (add) or takes it out, then
    // rewrites the file list. The lists keep their new state whatever happens on the
    // disk; true when the new list is in place.
    bool RecordWorld(const wxString& worldName, bool add);
    // Where a world list names the world (ASCII case aside), wxNOT_FOUND when it does not.
    static int WorldIndex(const wxArrayString& worlds, const wxString& worldName);
    static bool HoldsWorld(const wxArrayString& worlds, const wxString& worldName)
    {
        return WorldIndex(worlds, worldName) != wxNOT_FOUND;
    }

    // Told of each data file being copied, in their order, on the installing thread
    // and before the file's log line (helpers may be copying it or later ones by
    // then): its place among them (from 1), their number and its name. Empty:
    // nobody is told.
    std::function<void(size_t index, size_t count, const wxString& name)> m_copyProgress;
    // Held while data files are copied and while a new file list is put in
    // place: whoever ends the process takes it first, so neither is cut.
    std::recursive_mutex m_fileWork;

    // A file's stamp: its modification time in seconds, as the 32 bits the list keeps.
    static long Stamp(const wxString& path);

    bool m_scriptsChanged = false;
    bool m_filesChanged = false;
    bool m_firstInstall = false;
    wxArrayString m_scriptFiles;
    wxArrayString m_dataFiles;
    std::vector<wxArrayString> m_worldLists;
    wxArrayLong m_scriptStamps;
    wxArrayLong m_dataStamps;

  protected:
    Prompts& m_prompts;

  private:
    AddonBackup m_backup;

    enum class Placement
    {
        Placed,
        TempNotWritten,
        NotRenamed
    };

    // A name as the list stores and compares it: file-system bytes, ASCII lower case.
    static std::string ListName(const wxString& name);
    static std::int32_t Stamp32(long stamp);

    // Comparing (file_scan.cpp).
    void ScanDataSection(const filelist::Decoded& stored);
    void ScanScriptSection(const filelist::Decoded& stored);

    // Copying (file_install.cpp); false when no new list was put in place.
    bool InstallFirstTime(wxArrayString& failed);
    bool InstallUpdate(wxArrayString& failed);
    // The game file a data file goes to; false when no game folder takes its kind.
    static bool OverwriteOf(const wxString& name, const GameDirectories& dirs,
                            AddonBackup::Overwrite& overwrite);
    // Keeps and records the originals of the data files at these indices in one go.
    void PrepareBackup(const std::vector<size_t>& indices, const GameDirectories& dirs);
    // InstallFile with the game's folders read once for a whole batch: machine.cfg
    // is not read again for each of thousands of files.
    bool InstallFile(const wxString& name, const GameDirectories& dirs);
    // Where a data file goes and whether it may be copied there.
    struct Route
    {
        AddonBackup::Overwrite overwrite;
        bool hasFolder = false;
        bool reachable = false;
        AddonBackup::Verdict verdict;
        bool Copies() const { return reachable && verdict.mayOverwrite; }
    };
    Route RouteFor(const wxString& name, const GameDirectories& dirs);
    // Logs how a data file went and gives InstallFile's result for it.
    static bool Report(const Route& route, const GameDirectories& dirs, bool copied);
    // InstallFile for the data files at these indices, copied side by side; each
    // is told to m_copyProgress and logged in its turn. Without the game's folder
    // nothing is copied or logged. The results in the same order.
    std::vector<bool> InstallBatch(const std::vector<size_t>& order, const GameDirectories& dirs,
                                   bool haveGame);
    static bool PlaceFile(const wxString& source, const wxString& target);

    // The list on disk (file_list_store.cpp).
    bool OpenStoredList(wxFile& list);
    bool ClearTempList();
    filelist::Decoded DecodeStored(wxFile& list);
    filelist::FileList KeptHead(const filelist::Decoded& stored);
    std::vector<filelist::ScriptEntry> ScriptEntriesFromMemory() const;
    bool BeginRewrite(filelist::Decoded& stored);
    bool FinishRewrite(const filelist::FileList& next);
    Placement PutInPlace(const filelist::FileList& next);

    // What the user is told (installer_messages.cpp).
    void ShowFileError(const wxString& text);
    void ShowCannotOpenList();
    void ShowCannotDeleteTemp();
    void ShowCannotCreateTemp();
    void ShowCannotOpenTemp();
    void ShowCannotDeleteOld();
    static void LogDamage(std::size_t offset);
    static void LogNotPlaced();
};
