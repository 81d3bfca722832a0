// Copying data files into the game's folders and recording them in the list.
#include "install/file_installer.h"
#include "install/game_directories.h"
#include "install/game_paths.h"
#include "platform/file_copy.h"
#include "platform/file_replace.h"
#include "platform/text_bytes.h"

#include <unordered_map>
#include <vector>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>

bool FileInstaller::InstallFiles(wxArrayString& failed)
{
    std::lock_guard<std::recursive_mutex> working(m_fileWork);
    const size_t failedBefore = failed.size();
    bool listed = wxFileExists(FileListPath()) ? InstallUpdate(failed) : InstallFirstTime(failed);
    m_backup.Forget();
    if (!listed)
        return false;
    wxLogMessage("Done.");
    m_filesChanged = failed.size() != failedBefore;
    return !m_filesChanged;
}

bool FileInstaller::InstallFirstTime(wxArrayString& failed)
{
    // Nothing is copied unless the new list can be written; even the first list goes
    // through the temporary list, so no reader ever sees a half-written one.
    {
        wxFile temp;
        if (!temp.Create(TempListPath(), true))
            return false;
    }

    filelist::FileList next;
    wxLogMessage("Installing files...");
    const size_t count = m_dataFiles.size();
    std::vector<size_t> all(count);
    for (size_t i = 0; i < count; ++i)
        all[i] = i;
    const bool haveGame = wxDirExists(g_gameDir);
    const GameDirectories dirs = GameDirectories::Read();
    if (haveGame)
        PrepareBackup(all, dirs);
    for (size_t i = count; i-- > 0;)
    {
        if (m_copyProgress)
            m_copyProgress(count - i, count, m_dataFiles[i]);
        if (haveGame && InstallFile(m_dataFiles[i], dirs))
            next.data.push_back({ListName(m_dataFiles[i]), Stamp32(m_dataStamps[i]), 0});
        else
            failed.Add(m_dataFiles[i]);
    }

    if (PutInPlace(next) != Placement::Placed)
    {
        // Copied but not recorded: without a list the files are still to be installed.
        LogNotPlaced();
        m_filesChanged = true;
        return false;
    }
    return true;
}

bool FileInstaller::InstallUpdate(wxArrayString& failed)
{
    wxFile list, temp;
    if (!OpenFileList(list, &temp))
    {
        list.Close();
        temp.Close();
        return false;
    }
    filelist::Decoded stored = DecodeStored(list);
    list.Close();
    temp.Close();
    if (stored.dataDamage != filelist::kWhole)
        LogDamage(stored.dataDamage);

    // The first stored entry of a name answers for it, as a search from the start would.
    std::unordered_map<std::string, const filelist::DataEntry*> storedData;
    for (const filelist::DataEntry& entry : stored.list.data)
        storedData.emplace(filelist::LowerBytes(entry.name), &entry);

    // Which files are to be copied is known before the first copy, so progress can
    // say "of how many".
    std::vector<bool> unchanged(m_dataFiles.size());
    std::vector<size_t> toCopy;
    for (size_t i = 0; i < m_dataFiles.size(); ++i)
    {
        auto found = storedData.find(ListName(m_dataFiles[i]));
        unchanged[i] =
            found != storedData.end() && found->second->stamp == Stamp32(m_dataStamps[i]);
        if (!unchanged[i])
            toCopy.push_back(i);
    }

    filelist::FileList next;
    wxLogMessage("Updating files...");
    const bool haveGame = wxDirExists(g_gameDir);
    const GameDirectories dirs = GameDirectories::Read();
    if (haveGame)
        PrepareBackup(toCopy, dirs);
    size_t copying = 0;
    for (size_t i = 0; i < m_dataFiles.size(); ++i)
    {
        std::string name = ListName(m_dataFiles[i]);
        std::int32_t stamp = Stamp32(m_dataStamps[i]);
        auto found = storedData.find(name);
        if (!unchanged[i] && m_copyProgress)
            m_copyProgress(++copying, toCopy.size(), m_dataFiles[i]);
        if (unchanged[i] || (haveGame && InstallFile(m_dataFiles[i], dirs)))
        {
            next.data.push_back({name, stamp, 0});
            continue;
        }
        failed.Add(m_dataFiles[i]);
        // The old stamp makes the next call copy it again; a new file gets no entry.
        if (found != storedData.end())
            next.data.push_back({found->second->name, found->second->stamp, 0});
    }

    // The stored script section goes over as it is; one we cannot read is written
    // afresh from memory, so the new list is whole again.
    if (stored.scriptDamage == filelist::kWhole)
    {
        next.scripts = std::move(stored.list.scripts);
        next.scriptTail = std::move(stored.list.scriptTail);
    }
    else
    {
        LogDamage(stored.scriptDamage);
        next.scripts = ScriptEntriesFromMemory();
    }

    // Copied but not recorded: the old list still offers the files, so they are
    // still pending, and the player hears so rather than of a success.
    if (PutInPlace(next) != Placement::Placed)
    {
        LogNotPlaced();
        m_filesChanged = true;
        return false;
    }
    return true;
}

bool FileInstaller::OverwriteOf(const wxString& name, const GameDirectories& dirs,
                                AddonBackup::Overwrite& overwrite)
{
    overwrite.source = JoinPath(SourceFolder(), name);
    if (!GameDirectories::KindFor(name, overwrite.kind))
        return false;
    overwrite.target = JoinPath(dirs.Folder(overwrite.kind), zv::AsciiLower(name));
    return true;
}

void FileInstaller::PrepareBackup(const std::vector<size_t>& indices, const GameDirectories& dirs)
{
    // One record for the whole batch; InstallFile prepares a file alone when it is
    // called on its own.
    std::vector<AddonBackup::Overwrite> overwrites;
    for (size_t i : indices)
    {
        AddonBackup::Overwrite overwrite;
        if (OverwriteOf(m_dataFiles[i], dirs, overwrite))
            overwrites.push_back(overwrite);
    }
    m_backup.Prepare(overwrites);
}

bool FileInstaller::InstallFile(const wxString& name)
{
    if (!wxDirExists(g_gameDir))
        return false;
    return InstallFile(name, GameDirectories::Read());
}

bool FileInstaller::InstallFile(const wxString& name, const GameDirectories& dirs)
{
    AddonBackup::Overwrite overwrite;
    if (!OverwriteOf(name, dirs, overwrite))
    {
        // No game folder takes this kind of file. Copying it to the root of the
        // drive would be wrong, and failing it would block every later update.
        wxLogMessage("%s",
                     overwrite.source + " ---> no game folder takes files of this kind ...skipped");
        return true;
    }
    if (!dirs.Reachable(overwrite.kind))
    {
        wxLogMessage("%s", overwrite.source + " ---> " + dirs.Folder(overwrite.kind) +
                               " ...failed: no drive of the game's Wine prefix holds that folder");
        return false;
    }
    // Nothing is overwritten before its original is kept and recorded.
    AddonBackup::Verdict verdict = m_backup.VerdictFor(overwrite);
    bool copied = verdict.mayOverwrite && PlaceFile(overwrite.source, overwrite.target);
    wxLogMessage("%s", overwrite.source + " ---> " + overwrite.target +
                           (copied ? " ...successful" : " ...failed"));
    if (copied && verdict.keptNow)
        wxLogMessage("%s", "Kept the original of " + overwrite.target + " in backup");
    return copied;
}

bool FileInstaller::PlaceFile(const wxString& source, const wxString& target)
{
    // What wxCopyFile does, but the kernel copies the bytes (twenty-megabyte sounds
    // otherwise cost twice what cp takes), and the game file is replaced in one step:
    // a client killed while copying leaves the old file or the new, never a part.
    if (zv::CopyToNewFile(source, target))
        return true;
    wxString part = PartPath(target);
    if (zv::CopyFileReplacing(source, part))
    {
        if (zv::MoveReplacing(part, target))
            return true;
        wxLogSysError("Failed to replace '%s'", target);
    }
    wxLogNull quiet;
    wxRemoveFile(part);
    return false;
}
