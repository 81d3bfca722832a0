// The two folders found at start-up and the paths built from them.
#pragma once

#include <string>
#include <wx/string.h>

// The client's own folder (holds "files" and the file list); empty until located.
extern wxString g_programDir;
// The game's folder, the one that holds machine.cfg; empty until located.
extern wxString g_gameDir;

// folder + the platform's separator + name; the name is never split or reinterpreted.
wxString JoinPath(const wxString& folder, const wxString& name);

// The source folder, g_programDir + "files"; empty while g_programDir is.
wxString SourceFolder();
// The file list, g_programDir + "filelist.hxl"; empty while g_programDir is.
wxString FileListPath();
// The temporary list, g_programDir + "filelist.tmp"; empty while g_programDir is.
wxString TempListPath();

// The backup of the game files the add-on replaced, g_programDir + "backup"; empty
// while g_programDir is.
wxString BackupFolder();
// Its manifest, and the name the manifest is written under before it takes its place.
wxString ManifestPath();
wxString TempManifestPath();
// The name a file is written under beside its place before it takes it in one step;
// no data file is ever called that (no game folder takes its kind).
wxString PartPath(const wxString& path);

// A file name as the bytes the file system uses for it (so the list holds the
// name itself, whatever the locale); falls back to one byte per character.
std::string NameToBytes(const wxString& name);
// The reverse of NameToBytes.
wxString NameFromBytes(const std::string& bytes);
