// The client's own files: the source folder, the file list that records what
// was installed, and the copying of data files into the game's folders.
#pragma once

#include "prompts/prompts.h"

#include <cstdint>
#include <string>
#include <vector>
#include <wx/arrstr.h>
#include <wx/dynarray.h>
#include <wx/string.h>

class wxFile;
class wxWindow;

class FileInstaller
{
public:
    explicit FileInstaller(Prompts& prompts) : m_prompts(prompts) {}

    // Lists the source folder once, fills the name and stamp arrays and the world
    // lists, and sets the three flags from the file list.
    void Scan();
    // Copies the data files that are new or changed and writes the data section;
    // appends every file that could not be placed to failed. True when none failed.
    bool InstallFiles(wxArrayString& failed);
    // Copies one data file into its game folder under its lower-cased name and logs
    // one line. True when copied, and when deliberately skipped because no game
    // folder takes files of its kind (so it is not offered again and again).
    bool InstallFile(const wxString& name);
    // Opens the file list for reading and, when temp is given, prepares the
    // temporary list (with the list's header and data section when keepDataSection).
    // Shows its own messages; false (nothing shown) when there is no file list.
    bool OpenFileList(wxFile& list, wxFile* temp, bool keepDataSection);
    // Rewrites the script section from the scanned script files, keeping the world
    // lists of files whose stamps did not change.
    void SyncScriptSection();
    // Puts the temporary list in the place of the file list in one step.
    bool ReplaceFileList();
    // The box that lists the files that failed to install.
    void ReportFailures(wxWindow* parent, const wxArrayString& failed);

    // Writes the script section held in memory (every script file with its stamp and
    // world list, names lower-cased) at the current position of temp.
    bool WriteScriptSection(wxFile& temp) const;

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
    void ShowFileError(const wxString& text);
    void ScanDataSection(const std::string& list);
    void ScanScriptSection(const std::string& list);
    bool InstallFirstTime(wxArrayString& failed, int& failures);
    bool InstallUpdate(wxArrayString& failed, int& failures);
    std::string BuildScriptSection() const;
};
