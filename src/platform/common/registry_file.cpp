#include "platform/file_replace.h"
#include "platform/registry.h"
#include "platform/text_bytes.h"
#include "platform/whole_file.h"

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

// A value as a line of the registry file writes it, so that Parse gives it back:
// quoted when it has blanks at an end or would read as quoted or expandable.
wxString EntryValue(const wxString& value)
{
    if (value != Trim(value) || value.StartsWith(kExpandPrefix) ||
        (value.length() >= 2 && value[0] == '"' && value.Last() == '"'))
        return "\"" + value + "\"";
    return value;
}

// Where a line of the file begins, and what it holds once decoded and trimmed.
struct Line
{
    size_t start;
    size_t end; // just past the line's "\n", or the end of the text
    wxString text;
};

std::vector<Line> SplitLines(const std::string& bytes)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < bytes.size())
    {
        size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        lines.push_back({start, end, Trim(Decode(bytes.substr(start, end - start)))});
        start = end;
    }
    return lines;
}

// The group a line opens, when it opens one.
bool GroupOf(const wxString& line, wxString& group)
{
    if (line.empty() || line[0] != '[')
        return false;
    size_t close = line.rfind(']');
    if (close == wxString::npos)
        return false;
    group = Trim(line.substr(1, close - 1));
    return true;
}

std::string SetOneValue(const std::string& bytes, const RegistryValue& value)
{
    const std::string entry = std::string((value.name + "=" + EntryValue(value.value)).utf8_str());
    const std::vector<Line> lines = SplitLines(bytes);
    size_t lastEntry = std::string::npos; // the line to replace
    size_t groupEnd = std::string::npos;  // after the last group's last line that is not blank
    bool inGroup = false;
    for (const Line& line : lines)
    {
        // As Parse reads it: a "[" line without its "]" opens no group but
        // still ends the one before.
        if (!line.text.empty() && line.text[0] == '[')
        {
            wxString group;
            inGroup = GroupOf(line.text, group) && AsciiEqualNoCase(group, value.key);
            if (inGroup)
                groupEnd = line.end;
            continue;
        }
        if (!inGroup || line.text.empty())
            continue;
        groupEnd = line.end;
        if (line.text[0] == ';' || line.text[0] == '#')
            continue;
        size_t eq = line.text.find('=');
        if (eq != wxString::npos && AsciiEqualNoCase(Trim(line.text.substr(0, eq)), value.name))
            lastEntry = line.start;
    }
    if (lastEntry != std::string::npos)
    {
        size_t end = bytes.find('\n', lastEntry);
        end = end == std::string::npos ? bytes.size() : end;
        // A line end of CR LF keeps its CR.
        if (end > lastEntry && bytes[end - 1] == '\r')
            --end;
        return bytes.substr(0, lastEntry) + entry + bytes.substr(end);
    }
    if (groupEnd != std::string::npos)
    {
        std::string before = bytes.substr(0, groupEnd);
        // The line end of the line before, so a file keeps one kind.
        const bool crlf = before.size() >= 2 && before.compare(before.size() - 2, 2, "\r\n") == 0;
        if (!before.empty() && before.back() != '\n')
            before += '\n';
        return before + entry + (crlf ? "\r\n" : "\n") + bytes.substr(groupEnd);
    }
    std::string out = bytes;
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    if (!out.empty())
        out += '\n';
    return out + "[" + std::string(value.key.utf8_str()) + "]\n" + entry + "\n";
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

bool RegistryFile::ReadBytes(const wxString& path, std::string& bytes)
{
    return !path.empty() && wxFileExists(path) && ReadWholeFile(path, bytes);
}

RegistryFile RegistryFile::Load(const wxString& path)
{
    std::string bytes;
    if (!ReadBytes(path, bytes))
        return RegistryFile();
    return Parse(bytes);
}

void RegistryFile::Set(const wxString& key, const wxString& name, const wxString& value)
{
    if (!KeyExists(key))
        m_keys.push_back(key);
    Entry entry;
    entry.key = key;
    entry.name = name;
    entry.value = value;
    m_entries.push_back(entry);
}

std::string SetRegistryFileValues(const std::string& bytes,
                                  const std::vector<RegistryValue>& values)
{
    std::string out = bytes;
    for (const RegistryValue& value : values)
        out = SetOneValue(out, value);
    return out;
}

bool StoreRegistryValues(const wxString& path, const std::vector<RegistryValue>& values,
                         wxString& reason)
{
    // Failures are told by the caller; the library must not pop up its own.
    wxLogNull loggingOff;
    for (const RegistryValue& value : values)
    {
        if (value.value.find_first_of("\r\n") != wxString::npos)
        {
            reason = "a line break in " + value.value;
            return false;
        }
    }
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
    std::string bytes;
    if (wxFileExists(path) && !RegistryFile::ReadBytes(path, bytes))
    {
        reason = "it cannot be read: " + wxSysErrorMsgStr(wxSysErrorCode());
        return false;
    }
    const std::string text = SetRegistryFileValues(bytes, values);
    const wxString temporary = path + ".new";
    wxFile file;
    if (!file.Create(temporary, true, wxS_DEFAULT) ||
        file.Write(text.data(), text.size()) != text.size() || !file.Close() ||
        !FlushFileToDisk(temporary) || !ReplaceFileAtomically(temporary, path))
    {
        reason = wxSysErrorMsgStr(wxSysErrorCode());
        file.Close();
        wxRemoveFile(temporary);
        return false;
    }
    return true;
}

wxString RegistryFileHelp(const wxString& path)
{
    return "The client reads its folders from a registry file:\n" + path +
           "\nStart the client again to choose them, or write them into that file:\n" +
           wxString("[") + kClientKey +
           "]\nDirectory=the Zorvani folder (the add-on's files are in its \"files\" folder)\n[" +
           kGameKey + "]\nDirectory=the Docking Station folder (it holds machine.cfg)";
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
