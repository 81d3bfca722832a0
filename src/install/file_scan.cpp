// The source folder against the file list: what is new, what changed, which
// worlds hold which scripts.
#include "install/file_installer.h"
#include "install/game_paths.h"
#include "install/startup_world.h"
#include "platform/folder_listing.h"
#include "platform/text_bytes.h"

#include <unordered_map>
#include <wx/file.h>
#include <wx/filefn.h>

std::string FileInstaller::ListName(const wxString& name)
{
    return filelist::LowerBytes(NameToBytes(name));
}

std::int32_t FileInstaller::Stamp32(long stamp)
{
    return static_cast<std::int32_t>(stamp);
}

long FileInstaller::Stamp(const wxString& path)
{
    return static_cast<long>(Stamp32(static_cast<long>(wxFileModificationTime(path))));
}

void FileInstaller::Scan()
{
    m_scriptFiles.clear();
    m_dataFiles.clear();
    m_worldLists.clear();
    m_scriptStamps.clear();
    m_dataStamps.clear();

    wxString folder = SourceFolder();
    std::vector<zv::ListedFile> files;
    if (wxDirExists(folder))
        files = zv::ListFiles(folder);
    if (files.empty())
        return;

    for (const zv::ListedFile& file : files)
    {
        long stamp = static_cast<long>(Stamp32(static_cast<long>(file.modified)));
        if (zv::AsciiLower(file.name).Contains(".cos"))
        {
            m_scriptFiles.Add(file.name);
            m_scriptStamps.Add(stamp);
            m_worldLists.emplace_back();
        }
        else
        {
            m_dataFiles.Add(file.name);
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
        if (!OpenFileList(list, nullptr))
            return;
        filelist::Decoded stored = DecodeStored(list);
        list.Close();
        ScanDataSection(stored);
        ScanScriptSection(stored);
    }

    if (!m_filesChanged)
    {
        m_dataFiles.clear();
        m_dataStamps.clear();
    }
}

void FileInstaller::ScanDataSection(const filelist::Decoded& stored)
{
    if (!stored.hasDataCount)
    {
        LogDamage(stored.dataDamage);
        m_filesChanged = true;
        return;
    }
    if (stored.dataCount != static_cast<std::int32_t>(m_dataFiles.size()))
    {
        m_filesChanged = true;
        return;
    }
    // The first data file of a name answers for it, as a search from the start would.
    std::unordered_map<std::string, size_t> byName;
    for (size_t i = 0; i < m_dataFiles.size(); ++i)
        byName.emplace(ListName(m_dataFiles[i]), i);

    // The first differing stamp settles it; damage further on does not matter then.
    for (const filelist::DataEntry& entry : stored.list.data)
    {
        auto found = byName.find(filelist::LowerBytes(entry.name));
        if (found != byName.end() && Stamp32(m_dataStamps[found->second]) != entry.stamp)
        {
            m_filesChanged = true;
            return;
        }
    }
    if (stored.dataDamage != filelist::kWhole)
    {
        LogDamage(stored.dataDamage);
        m_filesChanged = true;
    }
}

void FileInstaller::ScanScriptSection(const filelist::Decoded& stored)
{
    if (!stored.hasScriptCount)
    {
        LogDamage(stored.scriptDamage);
        m_scriptsChanged = true;
        return;
    }
    if (stored.scriptCount != static_cast<std::int32_t>(m_scriptFiles.size()))
        m_scriptsChanged = true;

    std::unordered_map<std::string, size_t> byName;
    for (size_t i = 0; i < m_scriptFiles.size(); ++i)
        byName.emplace(ListName(m_scriptFiles[i]), i);

    for (const filelist::ScriptEntry& entry : stored.list.scripts)
    {
        auto found = byName.find(filelist::LowerBytes(entry.name));
        if (found == byName.end())
            continue;
        if (Stamp32(m_scriptStamps[found->second]) != entry.stamp)
        {
            // A changed file is in no world until its scripts go in again.
            m_scriptsChanged = true;
            continue;
        }
        for (const std::string& world : entry.worlds)
            m_worldLists[found->second].Add(zv::FromBytes(world));
    }
    if (stored.scriptDamage != filelist::kWhole)
    {
        LogDamage(stored.scriptDamage);
        m_scriptsChanged = true;
    }
}

bool FileInstaller::HasNewScripts(const wxString& worldName) const
{
    if (IsStartupWorld(worldName))
        return false;
    for (const wxArrayString& worlds : m_worldLists)
        if (!HoldsWorld(worlds, worldName))
            return true;
    return false;
}
