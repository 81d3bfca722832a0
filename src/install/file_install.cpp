// Copying data files into the game's folders and recording them in the list.
#include "install/file_installer.h"
#include "install/game_directories.h"
#include "install/game_paths.h"
#include "install/held_log.h"
#include "install/side_by_side.h"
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
    // The backup records the files in listing order; they are copied from the last.
    std::vector<size_t> all(count), lastFirst(count);
    for (size_t i = 0; i < count; ++i)
    {
        all[i] = i;
        lastFirst[i] = count - 1 - i;
    }
    const bool haveGame = wxDirExists(g_gameDir);
    const GameDirectories dirs = GameDirectories::Read();
    if (haveGame)
        PrepareBackup(all, dirs);
    const std::vector<bool> installed = InstallBatch(lastFirst, dirs, haveGame);
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = lastFirst[k];
        if (installed[k])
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
    const std::vector<bool> installed = InstallBatch(toCopy, dirs, haveGame);
    size_t copying = 0;
    for (size_t i = 0; i < m_dataFiles.size(); ++i)
    {
        std::string name = ListName(m_dataFiles[i]);
        std::int32_t stamp = Stamp32(m_dataStamps[i]);
        auto found = storedData.find(name);
        if (unchanged[i] || installed[copying++])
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
    const Route route = RouteFor(name, dirs);
    return Report(route, dirs,
                  route.Copies() && PlaceFile(route.overwrite.source, route.overwrite.target));
}

FileInstaller::Route FileInstaller::RouteFor(const wxString& name, const GameDirectories& dirs)
{
    Route route;
    route.hasFolder = OverwriteOf(name, dirs, route.overwrite);
    route.reachable = route.hasFolder && dirs.Reachable(route.overwrite.kind);
    // Nothing is overwritten before its original is kept and recorded.
    if (route.reachable)
        route.verdict = m_backup.VerdictFor(route.overwrite);
    return route;
}

bool FileInstaller::Report(const Route& route, const GameDirectories& dirs, bool copied)
{
    const AddonBackup::Overwrite& overwrite = route.overwrite;
    if (!route.hasFolder)
    {
        // No game folder takes this kind of file. Copying it to the root of the
        // drive would be wrong, and failing it would block every later update.
        wxLogMessage("%s",
                     overwrite.source + " ---> no game folder takes files of this kind ...skipped");
        return true;
    }
    if (!route.reachable)
    {
        wxLogMessage("%s", overwrite.source + " ---> " + dirs.Folder(overwrite.kind) +
                               " ...failed: no drive of the game's Wine prefix holds that folder");
        return false;
    }
    wxLogMessage("%s", overwrite.source + " ---> " + overwrite.target +
                           (copied ? " ...successful" : " ...failed"));
    if (copied && route.verdict.keptNow)
        wxLogMessage("%s", "Kept the original of " + overwrite.target + " in backup");
    return copied;
}

std::vector<bool> FileInstaller::InstallBatch(const std::vector<size_t>& order,
                                              const GameDirectories& dirs, bool haveGame)
{
    const size_t count = order.size();
    std::vector<Route> routes(count);
    if (haveGame)
        for (size_t k = 0; k < count; ++k)
            routes[k] = RouteFor(m_dataFiles[order[k]], dirs);

    // Files whose names differ only in case land on one game file, where the later
    // one must win: such files are copied one after the other, in their order.
    std::vector<std::vector<size_t>> groups;
    std::vector<size_t> groupOf(count);
    std::unordered_map<std::string, size_t> byName;
    for (size_t k = 0; k < count; ++k)
    {
        if (!routes[k].Copies())
            continue;
        auto group = byName.emplace(ListName(m_dataFiles[order[k]]), groups.size());
        if (group.second)
            groups.emplace_back();
        groups[group.first->second].push_back(k);
        groupOf[k] = group.first->second;
    }

    std::vector<HeldLog::Outcome> copies(count);
    SideBySide copying(groups.size(), SideBySide::Helpers(),
                       [&](size_t group)
                       {
                           for (size_t k : groups[group])
                           {
                               const AddonBackup::Overwrite& o = routes[k].overwrite;
                               copies[k] =
                                   HeldLog::Hold([&] { return PlaceFile(o.source, o.target); });
                           }
                       });

    // Progress and the log follow the files in their order, whichever is copied first.
    std::vector<bool> installed(count);
    for (size_t k = 0; k < count; ++k)
    {
        if (m_copyProgress)
            m_copyProgress(k + 1, count, m_dataFiles[order[k]]);
        if (!haveGame)
            continue;
        if (routes[k].Copies())
        {
            copying.Wait(groupOf[k]);
            HeldLog::Replay(copies[k].lines);
        }
        installed[k] = Report(routes[k], dirs, copies[k].ok);
    }
    return installed;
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
