// A Windows program's side of a Wine prefix, read from Linux: the machine's
// registry as Wine keeps it (system.reg) and the drives (dosdevices) that turn
// the program's Windows paths into the Linux paths they stand for.
#pragma once

#include <string>
#include <wx/string.h>

namespace zv
{

// Reads a string value of a key below HKEY_LOCAL_MACHINE from the text of a
// prefix's system.reg (the key as Windows writes it below that root, e.g.
// "Software\\Creature Labs\\..."). The 32-bit view (Wow6432Node) is looked at
// first, as a 32-bit program would; keys and value names match without ASCII
// case. False when the key or the value is missing or is no string.
bool ReadSystemRegString(const std::string& systemReg, const wxString& key, const wxString& name,
                         wxString& value);

// The Linux path that a drive-letter path of the prefix stands for, through the
// drive's link in prefix/dosdevices; a name missing as written is matched
// without ASCII case, as Windows would. False when no drive of the prefix maps
// the path: no drive letter, no such drive, or a link that leads nowhere.
bool MapWindowsPath(const wxString& prefix, const wxString& windowsPath, wxString& linuxPath);

// The Wine prefix whose drive the folder lies on: the nearest folder at or
// above it holding system.reg and dosdevices; empty when there is none.
wxString WinePrefixHolding(const wxString& folder);

// The prefix whose drives the game's own paths (those in machine.cfg) name;
// empty where the client runs on Windows and those paths are its own.
wxString GameWinePrefix(const wxString& gameDir);

} // namespace zv
