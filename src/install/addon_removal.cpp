// The removal looks at every game file before it asks, then acts file by file, each
// in one step, and forgets the add-on (file list, then backup) only when every file
// is done: a run killed anywhere is finished by the next one.
#include "install/addon_removal.h"
#include "install/addon_backup.h"
#include "install/file_installer.h"
#include "install/file_list.h"
#include "install/game_directories.h"
#include "install/game_paths.h"
#include "platform/file_copy.h"
#include "platform/file_replace.h"
#include "platform/sha256.h"
#include "platform/text_bytes.h"
#include "platform/whole_file.h"

#include <set>
#include <vector>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/log.h>

namespace
{

const char kCaption[] = "Remove the Zorvani";
const char kGameRunning[] =
    "It seems that there is an instance of DS running.\nThe Zorvani will not be removed until "
    "you shutdown the game,\nbecause otherwise it might crash.";

struct Step
{
    enum Action
    {
        Delete,   // the add-on's bytes, no original: the file goes
        PutBack,  // the add-on's bytes, or nothing, over a kept original
        Original, // the original is back already
        Gone,     // neither the add-on's file nor an original to put back
        Changed,  // bytes the add-on did not install: they stay
    };
    wxString gamePath;
    Action action;
    const backup::Record* record = nullptr;
};

bool HashOf(const wxString& path, std::string& sha)
{
    unsigned long long size = 0;
    return zv::FileSha256(path, sha, size);
}

Step FromRecord(const backup::Record& record)
{
    Step step{NameFromBytes(record.gamePath), Step::Gone, &record};
    std::string sha;
    bool present = wxFileExists(step.gamePath);
    if (present && !HashOf(step.gamePath, sha))
        step.action = Step::Changed; // unreadable: not ours to touch
    else if (!present)
        step.action = record.Kept() ? Step::PutBack : Step::Gone;
    else if (record.Kept() && sha == record.originalSha)
        step.action = Step::Original;
    else if (sha == record.installedSha)
        step.action = record.Kept() ? Step::PutBack : Step::Delete;
    else
        step.action = Step::Changed;
    return step;
}

// A listed file the manifest does not know (installed before there was a backup):
// its bytes are known only while its source is the version the list names.
Step FromListEntry(const filelist::DataEntry& entry, const GameDirectories& dirs)
{
    wxString name = NameFromBytes(entry.name);
    GameFolder kind;
    Step step{wxString(), Step::Gone, nullptr};
    if (!GameDirectories::KindFor(name, kind))
        return step;
    step.gamePath = JoinPath(dirs.Folder(kind), zv::AsciiLower(name));
    if (!wxFileExists(step.gamePath))
        return step;
    wxString source = JoinPath(SourceFolder(), name);
    std::string sourceSha, gameSha;
    bool same = wxFileExists(source) && FileInstaller::Stamp(source) == entry.stamp &&
                HashOf(source, sourceSha) && HashOf(step.gamePath, gameSha) && sourceSha == gameSha;
    step.action = same ? Step::Delete : Step::Changed;
    return step;
}

// The worlds that still run the add-on's scripts, each once, as the list holds them.
wxArrayString ListedWorlds(const filelist::FileList& list)
{
    wxArrayString worlds;
    std::set<std::string> seen;
    for (const filelist::ScriptEntry& entry : list.scripts)
        for (const std::string& world : entry.worlds)
            if (seen.insert(filelist::LowerBytes(world)).second)
                worlds.Add(zv::FromBytes(world));
    return worlds;
}

bool RemoveIfThere(const wxString& path)
{
    wxLogNull quiet;
    return !wxFileExists(path) || wxRemoveFile(path);
}

bool PutOriginalBack(const Step& step)
{
    wxString copy = AddonBackup::CopyPath(*step.record);
    std::string sha;
    // A copy that is not the original would put the wrong bytes in the game.
    if (!HashOf(copy, sha) || sha != step.record->originalSha)
    {
        wxLogMessage("%s", "The kept original " + copy +
                               " is missing or damaged: " + step.gamePath + " is left as it is");
        return false;
    }
    wxString part = PartPath(step.gamePath);
    if (zv::KeepCopy(copy, part) && zv::MoveReplacing(part, step.gamePath))
    {
        wxLogMessage("%s", "Put back the original of " + step.gamePath);
        return true;
    }
    RemoveIfThere(part);
    wxLogMessage("%s", "Could not put back the original of " + step.gamePath);
    return false;
}

bool Act(const Step& step)
{
    // A part left by a killed install or removal is no file of the game's.
    if (!step.gamePath.empty() && !RemoveIfThere(PartPath(step.gamePath)))
        return false;
    switch (step.action)
    {
    case Step::Delete:
        if (!RemoveIfThere(step.gamePath))
        {
            wxLogMessage("%s", "Could not delete " + step.gamePath);
            return false;
        }
        wxLogMessage("%s", "Deleted " + step.gamePath);
        return true;
    case Step::PutBack:
        return PutOriginalBack(step);
    case Step::Original:
        wxLogMessage("%s", step.gamePath + " holds its original already");
        return true;
    case Step::Changed:
        wxLogMessage("%s", step.gamePath + " was changed after it was installed: left as it is");
        return true;
    case Step::Gone:
        return true;
    }
    return false;
}

// The kept copies, the parts of killed copies, the manifest last; then the folders,
// each only when empty: what the manifest does not name is never deleted.
bool DeleteBackup(const std::vector<backup::Record>& records)
{
    bool ok = true;
    for (const backup::Record& record : records)
        if (record.Kept())
            ok = RemoveIfThere(AddonBackup::CopyPath(record)) && ok;
    wxString folder = BackupFolder();
    wxLogNull quiet;
    std::vector<wxString> kinds;
    wxDir backupDir(folder);
    if (backupDir.IsOpened())
    {
        wxString name;
        for (bool more = backupDir.GetFirst(&name, wxEmptyString, wxDIR_DIRS); more;
             more = backupDir.GetNext(&name))
            kinds.push_back(JoinPath(folder, name));
    }
    for (const wxString& kind : kinds)
    {
        wxArrayString parts;
        wxDir::GetAllFiles(kind, &parts, "*.zvpart", wxDIR_FILES);
        for (const wxString& part : parts)
            ok = RemoveIfThere(part) && ok;
    }
    if (!ok)
        return false;
    if (!RemoveIfThere(TempManifestPath()) || !RemoveIfThere(ManifestPath()))
        return false;
    for (const wxString& kind : kinds)
        wxRmdir(kind);
    if (wxDirExists(folder))
        wxRmdir(folder);
    return !wxDirExists(folder);
}

wxString Names(const std::vector<wxString>& paths)
{
    wxString text;
    for (const wxString& path : paths)
        text += "\n  " + path;
    return text;
}

} // namespace

RemovalOutcome RemoveAddon(Prompts& prompts, const std::function<bool()>& gameRuns)
{
    const long kRefusal = wxOK | wxICON_EXCLAMATION | wxCENTRE;
    std::vector<backup::Record> records;
    if (!AddonBackup::LoadManifest(records))
    {
        prompts.Message(nullptr, kCaption,
                        "The backup's manifest is damaged:\n" + ManifestPath() +
                            "\nNothing was removed; the originals it records could not be told "
                            "apart.",
                        kRefusal);
        return RemovalOutcome::Unfinished;
    }
    filelist::FileList list;
    const bool listed = !FileListPath().empty() && wxFileExists(FileListPath());
    if (listed)
    {
        wxLogNull quiet;
        std::string bytes;
        if (ReadWholeFile(FileListPath(), bytes))
            list = filelist::Decode(bytes).list;
    }

    wxArrayString worlds = ListedWorlds(list);
    if (!worlds.empty())
    {
        wxString names;
        for (const wxString& world : worlds)
            names += (names.empty() ? "" : ", ") + world;
        prompts.Message(nullptr, kCaption, "Clean sweep these worlds first: " + names, kRefusal);
        return RemovalOutcome::WorldsHoldIt;
    }
    const bool leftovers =
        !BackupFolder().empty() && (wxDirExists(BackupFolder()) || wxFileExists(TempListPath()));
    if (!listed && records.empty() && !leftovers)
    {
        prompts.Message(nullptr, kCaption,
                        "The Zorvani are not installed in the game: there is nothing to remove.",
                        wxOK | wxICON_INFORMATION | wxCENTRE);
        return RemovalOutcome::NothingToRemove;
    }
    if (gameRuns())
    {
        prompts.Message(nullptr, "DS running?", kGameRunning, wxOK | wxICON_INFORMATION | wxCENTRE);
        return RemovalOutcome::GameRunning;
    }

    std::vector<Step> steps;
    std::set<wxString> recorded;
    for (const backup::Record& record : records)
    {
        steps.push_back(FromRecord(record));
        recorded.insert(steps.back().gamePath);
    }
    GameDirectories dirs = GameDirectories::Read();
    for (const filelist::DataEntry& entry : list.data)
    {
        Step step = FromListEntry(entry, dirs);
        if (!step.gamePath.empty() && recorded.insert(step.gamePath).second)
            steps.push_back(step);
    }
    size_t deleting = 0, puttingBack = 0;
    std::vector<wxString> changed;
    for (const Step& step : steps)
    {
        deleting += step.action == Step::Delete ? 1 : 0;
        puttingBack += step.action == Step::PutBack || step.action == Step::Original ? 1 : 0;
        if (step.action == Step::Changed)
            changed.push_back(step.gamePath);
    }

    wxString question = "This takes the Zorvani out of Docking Station:\n";
    question += wxString::Format("- %zu files they installed are deleted,\n", deleting);
    question += wxString::Format("- %zu game files they replaced are put back from the backup,\n",
                                 puttingBack);
    if (!changed.empty())
        question += wxString::Format(
            "- %zu files changed since they were installed stay as they are,\n", changed.size());
    question += "then the client forgets what it installed and deletes its backup.\nThe client "
                "and its own files stay.\nShall I remove the Zorvani now?";
    if (prompts.Message(nullptr, kCaption, question, wxYES_NO | wxICON_QUESTION | wxCENTRE) ==
        wxID_NO)
        return RemovalOutcome::Declined;

    wxLogMessage("Removing the Zorvani from the game...");
    bool done = true;
    for (const Step& step : steps)
        done = Act(step) && done;
    // Only when every file is done: the list and the backup are what the next run
    // would finish from.
    if (done)
    {
        done = RemoveIfThere(TempListPath()) && RemoveIfThere(FileListPath());
        if (done && listed)
            wxLogMessage("%s", "Deleted the file list " + FileListPath());
    }
    if (done)
    {
        done = DeleteBackup(records);
        if (done)
            wxLogMessage("%s", "Deleted the backup " + BackupFolder());
    }
    if (!done)
    {
        prompts.Message(nullptr, kCaption,
                        "Could not remove the Zorvani completely; the log says what is left.\n"
                        "Run the removal again once that is mended.",
                        kRefusal);
        return RemovalOutcome::Unfinished;
    }
    wxLogMessage("Done.");
    wxString report = wxString::Format(
        "Removed the Zorvani from the game:\n%zu files deleted, %zu originals put back.", deleting,
        puttingBack);
    if (!changed.empty())
        report += "\nThese files were changed after they were installed and stay as they are:" +
                  Names(changed);
    prompts.Message(nullptr, kCaption, report, wxOK | wxICON_INFORMATION | wxCENTRE);
    return RemovalOutcome::Removed;
}
