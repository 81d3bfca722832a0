// Whole files in memory and back: the client's own small records (the file list,
// the backup's manifest) and the small files of others it reads (the game's
// machine.cfg, the registry file) are never read or written in pieces.
#pragma once

#include <string>
#include <wx/string.h>

class wxFile;

// The whole file in memory, never more than the file holds; the file is left at offset 0.
bool ReadWholeFile(wxFile& file, std::string& bytes);
// The whole file at path; false (bytes empty) when it cannot be opened or read.
bool ReadWholeFile(const wxString& path, std::string& bytes);
// A fresh file holding exactly bytes, on the disk before this returns.
bool WriteWholeFile(const wxString& path, const std::string& bytes);
