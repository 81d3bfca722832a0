// Read-only access to the registry values the client needs. On Windows this
// is the real registry; elsewhere an INI "registry file" stands in for it.
#pragma once

#include <memory>
#include <vector>
#include <wx/string.h>

namespace zv
{

// The client's own key: its folder ("Directory") and the way to the engine ("CaosTransport").
inline constexpr char kClientKey[] = "HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani";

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

    // Opens the registry file at path. A missing file is written with the keys
    // commented out (its folders too), and the registry then tells the player
    // where it is and what to put in it; that text says so when it cannot be written.
    static RegistryFile OpenOrCreate(const wxString& path);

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

// The help for a registry file that did not exist: written (created) or not,
// and then why not (reason).
wxString NewRegistryFileHelp(const wxString& path, bool created, const wxString& reason);

} // namespace zv
