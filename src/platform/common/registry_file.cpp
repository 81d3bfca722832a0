#include "platform/registry.h"
#include "platform/text_bytes.h"

#include <wx/config.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace zv
{

namespace
{

wxString Trim(const wxString& text)
{
    wxString out(text);
    out.Trim(true).Trim(false);
    return out;
}

wxString Decode(const std::string& bytes)
{
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    // Not UTF-8: a file written in the game's code page still reads back byte for byte.
    if (text.empty() && !bytes.empty())
        text = FromBytes(bytes);
    return text;
}

const char kExpandPrefix[] = "expand:";

// A new registry file: the keys a player fills in, commented out so that the
// client keeps saying what is missing until they are.
const char kNewFileText[] =
    "; The Zorvani Client reads the keys it would find in the Windows registry\n"
    "; from this file. Take the \";\" away from the four lines of the two keys\n"
    "; below, write in your folders, then start the client again.\n"
    "; Lines starting with \";\" or \"#\" are comments.\n"
    ";\n"
    "; The Zorvani folder: the add-on's files are in its \"files\" folder.\n"
    "; With \"expand:\" before it, $HOME and other variables may stand in the path.\n"
    ";[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\n"
    ";Directory=expand:${HOME}/zorvani\n"
    ";\n"
    "; The Docking Station folder: the one that holds machine.cfg.\n"
    ";[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast]\n"
    ";Directory=/path/to/Docking Station\n";

// Writes the new registry file and its folders; false with the system's reason.
bool WriteNewRegistryFile(const wxString& path, wxString& reason)
{
    wxString folder = wxFileName(path).GetPath();
    if (!folder.empty() && !wxDirExists(folder) &&
        !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
    {
        reason = "its folder " + folder + " cannot be made: " + wxSysErrorMsgStr(wxSysErrorCode());
        return false;
    }
    // The system would only say that the name exists.
    if (wxDirExists(path))
    {
        reason = "a folder has its name";
        return false;
    }
    wxFile file;
    // Never over a file that appeared in the meantime: the player's keys win.
    if (!file.Create(path, false, wxS_DEFAULT))
    {
        reason = wxSysErrorMsgStr(wxSysErrorCode());
        return false;
    }
    const size_t length = sizeof(kNewFileText) - 1;
    if (file.Write(kNewFileText, length) != length || !file.Close())
    {
        reason = wxSysErrorMsgStr(wxSysErrorCode());
        file.Close();
        wxRemoveFile(path);
        return false;
    }
    return true;
}

} // namespace

RegistryFile RegistryFile::Parse(const std::string& bytes)
{
    RegistryFile reg;
    wxString text = Decode(bytes);
    wxString group;
    bool inGroup = false;
    size_t start = 0;
    while (start <= text.length())
    {
        size_t end = text.find('\n', start);
        if (end == wxString::npos)
            end = text.length();
        wxString line = Trim(text.substr(start, end - start));
        start = end + 1;

        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            size_t close = line.rfind(']');
            inGroup = close != wxString::npos;
            if (inGroup)
            {
                group = Trim(line.substr(1, close - 1));
                reg.m_keys.push_back(group);
            }
            continue;
        }
        size_t eq = line.find('=');
        if (!inGroup || eq == wxString::npos)
            continue;
        Entry entry;
        entry.key = group;
        entry.name = Trim(line.substr(0, eq));
        wxString value = Trim(line.substr(eq + 1));
        if (value.StartsWith(kExpandPrefix, &value))
            entry.expand = true;
        // Quotes let a value keep blanks at its ends; nothing inside is escaped.
        if (value.length() >= 2 && value[0] == '"' && value.Last() == '"')
            value = value.substr(1, value.length() - 2);
        entry.value = value;
        reg.m_entries.push_back(entry);
    }
    return reg;
}

RegistryFile RegistryFile::Load(const wxString& path)
{
    if (path.empty() || !wxFileExists(path))
        return RegistryFile();
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return RegistryFile();
    wxFileOffset length = file.Length();
    if (length < 0)
        return RegistryFile();
    std::string bytes(static_cast<size_t>(length), '\0');
    if (length > 0 && file.Read(&bytes[0], bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return RegistryFile();
    return Parse(bytes);
}

RegistryFile RegistryFile::OpenOrCreate(const wxString& path)
{
    if (path.empty() || wxFileExists(path))
        return Load(path);
    // A failure is told in the box; the library must not pop up its own.
    wxLogNull loggingOff;
    wxString reason;
    bool created = WriteNewRegistryFile(path, reason);
    if (!created && wxFileExists(path))
        return Load(path);
    RegistryFile reg;
    reg.m_missingKeyHelp = NewRegistryFileHelp(path, created, reason);
    return reg;
}

wxString NewRegistryFileHelp(const wxString& path, bool created, const wxString& reason)
{
    wxString text = "There is no registry here: the client reads its keys from a registry file. ";
    if (created)
    {
        text += "That file did not exist and has been created, with the keys commented out:\n" +
                path +
                "\nTake the \";\" away from the lines of the keys, write in the folders, "
                "and start the client again:\n";
    }
    else
    {
        text += "That file does not exist and could not be created";
        if (!reason.empty())
            text += " (" + reason + ")";
        text += ":\n" + path +
                "\nCreate it with these lines, the folders written in, and start the client "
                "again:\n";
    }
    text += wxString("[") + kClientKey +
            "]\nDirectory=the Zorvani folder (the add-on's files are in its \"files\" folder)\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast]\n"
            "Directory=the Docking Station folder (it holds machine.cfg)";
    return text;
}

bool RegistryFile::KeyExists(const wxString& key)
{
    for (const wxString& k : m_keys)
        if (AsciiEqualNoCase(k, key))
            return true;
    return false;
}

bool RegistryFile::QueryString(const wxString& key, const wxString& name, wxString& value)
{
    // A later entry wins, as a later line of an INI file usually does.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    {
        if (AsciiEqualNoCase(it->key, key) && AsciiEqualNoCase(it->name, name))
        {
            value = it->expand ? wxExpandEnvVars(it->value) : it->value;
            return true;
        }
    }
    return false;
}

wxString DefaultRegistryFilePath()
{
    wxString path;
    if (wxGetEnv("ZORVANI_REGISTRY_FILE", &path) && !path.empty())
        return path;
    wxString base;
    if (!wxGetEnv("XDG_CONFIG_HOME", &base) || base.empty() || !wxIsAbsolutePath(base))
    {
        wxString home = wxGetHomeDir();
        base = home + wxFILE_SEP_PATH + ".config";
    }
    return base + wxFILE_SEP_PATH + "zorvani" + wxFILE_SEP_PATH + "registry.ini";
}

} // namespace zv
