// Read-only access to the registry values the client needs. On Windows this
// is the real registry; elsewhere an INI "registry file" stands in for it.
#pragma once

#include <memory>
#include <string>
#include <vector>
#include <wx/string.h>

namespace zv
{

// The client's own key: its folder ("Directory") and the way to the engine ("CaosTransport").
inline constexpr char kClientKey[] = "HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani";
// The game's key, where its installer writes its folder ("Directory").
inline constexpr char kGameKey[] =
    "HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast";

class RegistrySource
{
  public:
    virtual ~RegistrySource() = default;
    // True when the key (full name with its root, e.g. "HKEY_CURRENT_USER\\Software\\...") exists.
    virtual bool KeyExists(const wxString& key) = 0;
    // Reads a string value, expanding environment variables of an expandable string;
    // false (and value untouched) when the key or the value is missing.
    virtual bool QueryString(const wxString& key, const wxString& name, wxString& value) = 0;
    // What the player needs beyond the error when the client's own key is
    // missing: where to put the keys. Empty when an installer writes them.
    virtual wxString MissingKeyHelp() const { return wxString(); }
};

// The registry of this machine: wxRegKey on Windows, the registry file elsewhere.
std::unique_ptr<RegistrySource> OpenSystemRegistry();

// The registry file the client reads in the registry's place, and may complete
// itself; empty on Windows, where the setup program writes the registry.
wxString RegistryFileInUse();

// Where the registry file is looked for: $ZORVANI_REGISTRY_FILE when set, else
// $XDG_CONFIG_HOME/zorvani/registry.ini, else ~/.config/zorvani/registry.ini.
wxString DefaultRegistryFilePath();

// A registry held in an INI text. Groups are key names, entries are values:
//   [HKEY_CURRENT_USER\Software\Fennwick\Zorvani]
//   Directory=/home/me/zorvani
//   Other=expand:$HOME/zorvani        (an expandable string)
// Backslashes are taken literally; key and value names match without ASCII case.
class RegistryFile : public RegistrySource
{
  public:
    // An empty registry: every key is missing.
    RegistryFile() = default;
    // Parses the text of a registry file (UTF-8, or single bytes when not valid UTF-8).
    static RegistryFile Parse(const std::string& bytes);
    // Loads the file; a missing or unreadable file gives an empty registry.
    static RegistryFile Load(const wxString& path);
    // The file's bytes; false when it is missing or cannot be read.
    static bool ReadBytes(const wxString& path, std::string& bytes);

    // Sets a value in this copy only (adding its key when missing); a later set wins.
    void Set(const wxString& key, const wxString& name, const wxString& value);
    void SetMissingKeyHelp(const wxString& help) { m_missingKeyHelp = help; }

    bool KeyExists(const wxString& key) override;
    bool QueryString(const wxString& key, const wxString& name, wxString& value) override;
    wxString MissingKeyHelp() const override { return m_missingKeyHelp; }

  private:
    struct Entry
    {
        wxString key;
        wxString name;
        wxString value;
        bool expand = false;
    };
    std::vector<wxString> m_keys;
    std::vector<Entry> m_entries;
    wxString m_missingKeyHelp;
};

// What the player can do when the registry file lacks the client's key: the
// file's place and the lines to write into it.
wxString RegistryFileHelp(const wxString& path);

struct RegistryValue
{
    wxString key;
    wxString name;
    wxString value;
};

// The text of a registry file with the values set. Each takes the place of the
// key's last entry of that name, or joins the key's last group, or comes in a
// group of its own at the end; every other line stays as it stands.
std::string SetRegistryFileValues(const std::string& bytes,
                                  const std::vector<RegistryValue>& values);

// Sets the values in the registry file at path (made, with its folders, when
// missing) and replaces the file in one step, so a crash leaves the old file or
// the new one. False, with the system's reason, when it cannot.
bool StoreRegistryValues(const wxString& path, const std::vector<RegistryValue>& values,
                         wxString& reason);

} // namespace zv
