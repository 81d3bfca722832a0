#include "install/file_installer.h"
#include "install/file_list.h"
#include "install/game_directories.h"
#include "install/game_paths.h"
#include "platform/file_copy.h"
#include "platform/file_replace.h"
#include "platform/text_bytes.h"

#include <unordered_map>
#include <wx/defs.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>

using filelist::ByteReader;
using filelist::ByteWriter;

namespace
{

// A name as the list stores it and compares it: file-system bytes, ASCII lower case.
std::string ListName(const wxString& name)
{
    return filelist::LowerBytes(NameToBytes(name));
}

std::int32_t Stamp32(long stamp)
{
    return static_cast<std::int32_t>(stamp);
}

// The whole list in memory: never more than the file holds.
bool ReadListBytes(wxFile& file, std::string& bytes)
{
    bytes.clear();
    wxFileOffset length = file.Length();
    if (length < 0 || file.Seek(0) == wxInvalidOffset)
        return false;
    bytes.assign(static_cast<size_t>(length), '\0');
    bool ok = length == 0 || file.Read(&bytes[0], bytes.size()) == static_cast<ssize_t>(bytes.size());
    file.Seek(0);
    if (!ok)
        bytes.clear();
    return ok;
}

bool WriteBytes(wxFile& file, const std::string& bytes)
{
    return bytes.empty() || file.Write(bytes.data(), bytes.size()) == bytes.size();
}

void LogDamage(std::size_t offset)
{
    wxLogMessage("%s", wxString::Format("The file list %s is damaged at byte %zu; "
                                        "what follows is not used and the files are offered again.",
                                        FileListPath(), offset));
}

// The stored data entries by lower-cased name; the first entry of a name wins, as a
// search from the start would find it. Reading stops at damage.
struct StoredData
{
    std::string name;
    std::int32_t stamp;
};

std::unordered_map<std::string, StoredData> IndexDataSection(const std::string& list)
{
    std::unordered_map<std::string, StoredData> index;
    ByteReader reader(list);
    std::int32_t count;
    if (!reader.Seek(filelist::kDataCountOffset) || !reader.ReadInt32(count) || count < 0)
    {
        if (!list.empty())
            LogDamage(filelist::kDataCountOffset);
        return index;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::size_t at = reader.Position();
        StoredData entry;
        std::int32_t reserved;
        if (!reader.ReadString(entry.name) || !reader.ReadInt32(entry.stamp) || !reader.ReadInt32(reserved))
        {
            LogDamage(at);
            break;
        }
        index.emplace(filelist::LowerBytes(entry.name), entry);
    }
    return index;
}

// The stored script entries by lower-cased name (first wins): the stamp and where the
// world count and names lie, so they can be carried over as they are.
struct StoredScript
{
    std::int32_t stamp;
    std::size_t worldsBegin;
    std::size_t worldsEnd;
};

// Reads the script section; false at damage (the entries before it are indexed).
bool IndexScriptSection(const std::string& list, std::unordered_map<std::string, StoredScript>& index,
                        std::size_t& damageAt)
{
    std::int32_t length;
    if (!filelist::ReadDataSectionLength(list, length))
    {
        damageAt = filelist::kDataLengthOffset;
        return false;
    }
    ByteReader reader(list);
    reader.Seek(8 + static_cast<std::size_t>(length));
    std::int32_t count;
    if (!reader.ReadCount(count, filelist::kMinScriptEntry))
    {
        damageAt = reader.Position();
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        damageAt = reader.Position();
        std::string name;
        StoredScript entry;
        std::int32_t worlds;
        if (!reader.ReadString(name) || !reader.ReadInt32(entry.stamp))
            return false;
        entry.worldsBegin = reader.Position();
        if (!reader.ReadCount(worlds, 4))
            return false;
        for (std::int32_t w = 0; w < worlds; ++w)
            if (!reader.SkipString())
                return false;
        entry.worldsEnd = reader.Position();
        index.emplace(filelist::LowerBytes(name), entry);
    }
    return true;
}

} // namespace

long FileInstaller::Stamp(const wxString& path)
{
    return static_cast<long>(Stamp32(static_cast<long>(wxFileModificationTime(path))));
}

void FileInstaller::ShowFileError(const wxString& text)
{
    m_prompts.Message(nullptr, "File error", text, wxOK | wxICON_EXCLAMATION | wxCENTRE);
}

void FileInstaller::Scan()
{
    m_scriptFiles.clear();
    m_dataFiles.clear();
    m_worldLists.clear();
    m_scriptStamps.clear();
    m_dataStamps.clear();

    wxString folder = SourceFolder();
    wxArrayString names;
    if (wxDirExists(folder))
    {
        wxDir dir(folder);
        wxString name;
        for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
             more = dir.GetNext(&name))
            names.Add(name);
    }
    if (names.empty())
        return;

    for (const wxString& name : names)
    {
        long stamp = Stamp(JoinPath(folder, name));
        if (zv::AsciiLower(name).Contains(".cos"))
        {
            m_scriptFiles.Add(name);
            m_scriptStamps.Add(stamp);
            m_worldLists.emplace_back();
        }
        else
        {
            m_dataFiles.Add(name);
            m_dataStamps.Add(stamp);
        }
    }

    if (!wxFileExists(FileListPath()))
    {
        m_firstInstall = true;
        m_filesChanged = true;
        m_scriptsChanged = true;
    }
    else
    {
        wxFile list;
        if (!OpenFileList(list, nullptr, false))
            return;
        std::string bytes;
        bool read = ReadListBytes(list, bytes);
        list.Close();
        if (!read)
        {
            LogDamage(0);
            m_filesChanged = true;
            m_scriptsChanged = true;
        }
        else
        {
            ScanDataSection(bytes);
            ScanScriptSection(bytes);
        }
    }

    if (!m_filesChanged)
    {
        m_dataFiles.clear();
        m_dataStamps.clear();
    }
}

void FileInstaller::ScanDataSection(const std::string& list)
{
    ByteReader reader(list);
    std::int32_t count;
    if (!reader.Seek(filelist::kDataCountOffset) || !reader.ReadInt32(count))
    {
        LogDamage(reader.Position());
        m_filesChanged = true;
        return;
    }
    if (count != static_cast<std::int32_t>(m_dataFiles.size()))
    {
        m_filesChanged = true;
        return;
    }
    // The first data file of a name answers for it, as a search from the start would.
    std::unordered_map<std::string, size_t> byName;
    for (size_t i = 0; i < m_dataFiles.size(); ++i)
        byName.emplace(ListName(m_dataFiles[i]), i);

    for (std::int32_t i = 0; i < count && !m_filesChanged; ++i)
    {
        std::size_t at = reader.Position();
        std::string name;
        std::int32_t stamp, reserved;
        if (!reader.ReadString(name) || !reader.ReadInt32(stamp) || !reader.ReadInt32(reserved))
        {
            LogDamage(at);
            m_filesChanged = true;
            return;
        }
        auto found = byName.find(filelist::LowerBytes(name));
        if (found != byName.end() && Stamp32(m_dataStamps[found->second]) != stamp)
            m_filesChanged = true;
    }
}

void FileInstaller::ScanScriptSection(const std::string& list)
{
    std::int32_t length;
    if (!filelist::ReadDataSectionLength(list, length))
    {
        LogDamage(filelist::kDataLengthOffset);
        m_scriptsChanged = true;
        return;
    }
    ByteReader reader(list);
    reader.Seek(8 + static_cast<std::size_t>(length));
    std::int32_t count;
    if (!reader.ReadCount(count, filelist::kMinScriptEntry))
    {
        LogDamage(reader.Position());
        m_scriptsChanged = true;
        return;
    }
    if (count != static_cast<std::int32_t>(m_scriptFiles.size()))
        m_scriptsChanged = true;

    std::unordered_map<std::string, size_t> byName;
    for (size_t i = 0; i < m_scriptFiles.size(); ++i)
        byName.emplace(ListName(m_scriptFiles[i]), i);

    for (std::int32_t i = 0; i < count; ++i)
    {
        std::size_t at = reader.Position();
        std::string name;
        std::int32_t stamp, worlds;
        if (!reader.ReadString(name) || !reader.ReadInt32(stamp) || !reader.ReadCount(worlds, 4))
        {
            LogDamage(at);
            m_scriptsChanged = true;
            return;
        }
        auto found = byName.find(filelist::LowerBytes(name));
        bool carried = found != byName.end() && Stamp32(m_scriptStamps[found->second]) == stamp;
        if (found != byName.end() && !carried)
            m_scriptsChanged = true;
        for (std::int32_t w = 0; w < worlds; ++w)
        {
            std::string world;
            if (!reader.ReadString(world))
            {
                LogDamage(reader.Position());
                m_scriptsChanged = true;
                return;
            }
            if (carried)
                m_worldLists[found->second].Add(zv::FromBytes(world));
        }
    }
}

bool FileInstaller::InstallFiles(wxArrayString& failed)
{
    int failures = 0;
    bool opened = wxFileExists(FileListPath()) ? InstallUpdate(failed, failures)
                                               : InstallFirstTime(failed, failures);
    if (!opened)
        return false;
    wxLogMessage("Done.");
    m_filesChanged = failures != 0;
    return failures == 0;
}

bool FileInstaller::InstallFirstTime(wxArrayString& failed, int& failures)
{
    // Even the first list is written beside its place and renamed into it, so no
    // reader ever sees a half-written list.
    wxString tempPath = TempListPath();
    wxFile temp;
    if (!temp.Create(tempPath, true))
        return false;

    ByteWriter out;
    out.WriteInt32(filelist::kFormatMark);
    out.WriteInt32(0);
    out.WriteInt32(static_cast<std::int32_t>(m_dataFiles.size()));
    wxLogMessage("Installing files...");
    for (size_t i = m_dataFiles.size(); i-- > 0;)
    {
        if (InstallFile(m_dataFiles[i]))
        {
            out.WriteString(ListName(m_dataFiles[i]));
            out.WriteInt32(Stamp32(m_dataStamps[i]));
            out.WriteInt32(0);
        }
        else
        {
            failed.Add(m_dataFiles[i]);
            ++failures;
        }
    }
    out.PatchInt32(filelist::kDataLengthOffset, static_cast<std::int32_t>(out.Size() - 8));
    out.PatchInt32(filelist::kDataCountOffset, static_cast<std::int32_t>(m_dataFiles.size()) - failures);
    out.WriteInt32(0);

    bool written = WriteBytes(temp, out.Bytes()) && temp.Flush();
    temp.Close();
    if (!written || !zv::ReplaceFileAtomically(tempPath, FileListPath()))
        wxLogMessage("%s", "Could not put the file list in place: " + FileListPath());
    return true;
}

bool FileInstaller::InstallUpdate(wxArrayString& failed, int& failures)
{
    wxFile list, temp;
    if (!OpenFileList(list, &temp, false))
    {
        list.Close();
        temp.Close();
        return false;
    }
    std::string stored;
    ReadListBytes(list, stored);
    std::unordered_map<std::string, StoredData> storedData = IndexDataSection(stored);

    ByteWriter out;
    out.WriteInt32(filelist::kFormatMark);
    out.WriteInt32(0);
    out.WriteInt32(static_cast<std::int32_t>(m_dataFiles.size()));
    wxLogMessage("Updating files...");
    std::int32_t kept = static_cast<std::int32_t>(m_dataFiles.size());
    for (size_t i = 0; i < m_dataFiles.size(); ++i)
    {
        std::string name = ListName(m_dataFiles[i]);
        std::int32_t stamp = Stamp32(m_dataStamps[i]);
        auto found = storedData.find(name);
        bool unchanged = found != storedData.end() && found->second.stamp == stamp;
        if (unchanged || InstallFile(m_dataFiles[i]))
        {
            out.WriteString(name);
            out.WriteInt32(stamp);
            out.WriteInt32(0);
            continue;
        }
        failed.Add(m_dataFiles[i]);
        ++failures;
        if (found != storedData.end())
        {
            // The old stamp makes the next call copy it again.
            out.WriteString(found->second.name);
            out.WriteInt32(found->second.stamp);
            out.WriteInt32(0);
        }
        else
        {
            --kept;
        }
    }
    out.PatchInt32(filelist::kDataLengthOffset, static_cast<std::int32_t>(out.Size() - 8));
    out.PatchInt32(filelist::kDataCountOffset, kept);

    // The stored script section goes over as it is; one we cannot read is written
    // afresh from memory, so the new list is whole again.
    std::unordered_map<std::string, StoredScript> scripts;
    std::size_t damageAt = 0;
    std::int32_t length;
    if (IndexScriptSection(stored, scripts, damageAt) && filelist::ReadDataSectionLength(stored, length))
    {
        out.WriteRaw(stored.data() + 8 + length, stored.size() - 8 - static_cast<size_t>(length));
    }
    else
    {
        LogDamage(damageAt);
        std::string section = BuildScriptSection();
        out.WriteRaw(section.data(), section.size());
    }

    bool written = WriteBytes(temp, out.Bytes()) && temp.Flush();
    list.Close();
    temp.Close();
    if (!written || !zv::ReplaceFileAtomically(TempListPath(), FileListPath()))
        wxLogMessage("%s", "Could not put the file list in place: " + FileListPath());
    return true;
}

bool FileInstaller::InstallFile(const wxString& name)
{
    if (!wxDirExists(g_gameDir))
        return false;
    wxString folder = GameDirectories::Read().FolderFor(name);
    wxString source = JoinPath(SourceFolder(), name);
    if (folder.empty())
    {
        // No game folder takes this kind of file. Copying it to the root of the
        // drive would be wrong, and failing it would block every later update.
        wxLogMessage("%s", source + " ---> no game folder takes files of this kind ...skipped");
        return true;
    }
    wxString target = JoinPath(folder, zv::AsciiLower(name));
    // What wxCopyFile does, but the kernel copies the bytes: twenty-megabyte sounds
    // otherwise cost twice what cp takes.
    bool copied = zv::CopyFileReplacing(source, target);
    wxLogMessage("%s", source + " ---> " + target + (copied ? " ...successful" : " ...failed"));
    return copied;
}

bool FileInstaller::OpenFileList(wxFile& list, wxFile* temp, bool keepDataSection)
{
    wxString listPath = FileListPath();
    if (!wxFileExists(listPath))
        return false;
    if (!list.Open(listPath, wxFile::read))
    {
        ShowFileError("Could not open the filelist:\n" + listPath +
                      "\nMake sure you have read/write permissions.");
        return false;
    }
    if (!temp)
        return true;

    wxString tempPath = TempListPath();
    if (wxFileExists(tempPath) && !wxRemoveFile(tempPath))
    {
        ShowFileError("Could not delete the tempfile:\n" + tempPath + "\nMake sure it is not writeprotected.");
        list.Close();
        return false;
    }

    if (keepDataSection)
    {
        std::string stored;
        std::int32_t length;
        std::string head;
        if (ReadListBytes(list, stored) && filelist::ReadDataSectionLength(stored, length, false) &&
            filelist::DataSectionIntact(stored, length))
        {
            head = stored.substr(0, 8 + static_cast<size_t>(length));
        }
        else
        {
            // An empty data section: the data files are offered again at the next start.
            LogDamage(filelist::kDataLengthOffset);
            ByteWriter empty;
            empty.WriteInt32(filelist::kFormatMark);
            empty.WriteInt32(4);
            empty.WriteInt32(0);
            head = empty.Bytes();
        }
        list.Seek(0);
        wxFile created;
        if (!created.Create(tempPath, true) || !WriteBytes(created, head))
        {
            ShowFileError("Could not create the tempfile:\n" + tempPath + "\nMake sure the directory:\n" +
                          wxPathOnly(tempPath) + "\nis not writeprotected.");
            list.Close();
            return false;
        }
        created.Close();
    }

    bool opened = keepDataSection ? temp->Open(tempPath, wxFile::read_write) : temp->Open(tempPath, wxFile::write);
    if (!opened)
    {
        ShowFileError("Could not open the tempfile:\n" + tempPath + "\nMake sure you have read/write permissions.");
        list.Close();
        return false;
    }
    return true;
}

std::string FileInstaller::BuildScriptSection() const
{
    ByteWriter out;
    out.WriteInt32(static_cast<std::int32_t>(m_scriptFiles.size()));
    for (size_t j = 0; j < m_scriptFiles.size(); ++j)
    {
        out.WriteString(ListName(m_scriptFiles[j]));
        out.WriteInt32(Stamp32(m_scriptStamps[j]));
        const wxArrayString& worlds = m_worldLists[j];
        out.WriteInt32(static_cast<std::int32_t>(worlds.size()));
        for (const wxString& world : worlds)
            out.WriteString(zv::ToBytes(zv::AsciiLower(world)));
    }
    return out.Bytes();
}

bool FileInstaller::WriteScriptSection(wxFile& temp) const
{
    return WriteBytes(temp, BuildScriptSection());
}

void FileInstaller::SyncScriptSection()
{
    wxFile list, temp;
    if (!OpenFileList(list, &temp, true))
    {
        list.Close();
        temp.Close();
        return;
    }
    std::string stored;
    ReadListBytes(list, stored);
    std::unordered_map<std::string, StoredScript> index;
    std::size_t damageAt = 0;
    if (!IndexScriptSection(stored, index, damageAt))
        LogDamage(damageAt);

    // The temporary list holds the header and data section; the script section follows them.
    std::string head;
    ReadListBytes(temp, head);
    std::int32_t length = 4;
    ByteReader reader(head);
    reader.Seek(filelist::kDataLengthOffset);
    reader.ReadInt32(length);

    ByteWriter out;
    out.WriteInt32(static_cast<std::int32_t>(m_scriptFiles.size()));
    for (size_t j = 0; j < m_scriptFiles.size(); ++j)
    {
        std::string name = ListName(m_scriptFiles[j]);
        std::int32_t stamp = Stamp32(m_scriptStamps[j]);
        out.WriteString(name);
        out.WriteInt32(stamp);
        auto found = index.find(name);
        if (found != index.end() && found->second.stamp == stamp)
            out.WriteRaw(stored.data() + found->second.worldsBegin, found->second.worldsEnd - found->second.worldsBegin);
        else
            out.WriteInt32(0);
    }
    if (temp.Seek(8 + static_cast<wxFileOffset>(length)) != wxInvalidOffset)
        WriteBytes(temp, out.Bytes());
    list.Close();
    temp.Close();
    ReplaceFileList();
}

bool FileInstaller::ReplaceFileList()
{
    wxString tempPath = TempListPath();
    wxString listPath = FileListPath();
    if (!wxFileExists(tempPath))
        return false;
    // On the disk before the rename, or a crash could leave a renamed but empty list.
    zv::FlushFileToDisk(tempPath);
    if (!zv::ReplaceFileAtomically(tempPath, listPath))
    {
        if (wxFileExists(listPath))
            ShowFileError("Could not delete old file:\n" + listPath + "\nMake sure it is not writeprotected.");
        return false;
    }
    return true;
}

void FileInstaller::ReportFailures(wxWindow* parent, const wxArrayString& failed)
{
    if (failed.empty())
    {
        m_prompts.Message(parent, "Failed", "Failed Update", wxOK | wxICON_EXCLAMATION | wxCENTRE);
        return;
    }
    wxString text = "Failed to update following files:\n  ";
    for (const wxString& name : failed)
        text += name + "\n";
    text += "Before these files are not updated the scripts\ncannot be updated either! Please check if those\n"
            "files are probably writeprotected.";
    m_prompts.Message(parent, "Failed Update", text, wxOK | wxICON_EXCLAMATION | wxCENTRE);
}
