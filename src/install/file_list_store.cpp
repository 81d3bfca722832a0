// The file list on disk. Every new list is built whole in memory, written to the
// temporary list, flushed and renamed over the file list: a crash leaves the old
// list or the new one, never none and never a torn one.
#include "install/file_installer.h"
#include "install/game_paths.h"
#include "platform/file_replace.h"
#include "platform/text_bytes.h"
#include "platform/whole_file.h"

#include <unordered_map>
#include <wx/file.h>
#include <wx/filefn.h>

bool FileInstaller::OpenStoredList(wxFile& list)
{
    wxString listPath = FileListPath();
    if (!wxFileExists(listPath))
        return false;
    if (!list.Open(listPath, wxFile::read))
    {
        ShowCannotOpenList();
        return false;
    }
    return true;
}

bool FileInstaller::ClearTempList()
{
    wxString tempPath = TempListPath();
    if (wxFileExists(tempPath) && !wxRemoveFile(tempPath))
    {
        ShowCannotDeleteTemp();
        return false;
    }
    return true;
}

filelist::Decoded FileInstaller::DecodeStored(wxFile& list)
{
    std::string bytes;
    if (!ReadWholeFile(list, bytes))
        LogDamage(0);
    return filelist::Decode(bytes);
}

filelist::FileList FileInstaller::KeptHead(const filelist::Decoded& stored)
{
    filelist::FileList head;
    if (stored.dataSectionWhole)
    {
        head.formatMark = stored.list.formatMark;
        head.data = stored.list.data;
        head.dataSlack = stored.list.dataSlack;
    }
    else
    {
        // An empty data section: the data files are offered again at the next start.
        LogDamage(stored.dataDamage != filelist::kWhole ? stored.dataDamage
                                                        : filelist::kDataLengthOffset);
    }
    return head;
}

std::vector<filelist::ScriptEntry> FileInstaller::ScriptEntriesFromMemory() const
{
    std::vector<filelist::ScriptEntry> scripts;
    for (size_t j = 0; j < m_scriptFiles.size(); ++j)
    {
        filelist::ScriptEntry entry{ListName(m_scriptFiles[j]), Stamp32(m_scriptStamps[j]), {}};
        for (const wxString& world : m_worldLists[j])
            entry.worlds.push_back(zv::ToBytes(zv::AsciiLower(world)));
        scripts.push_back(std::move(entry));
    }
    return scripts;
}

FileInstaller::Placement FileInstaller::PutInPlace(const filelist::FileList& next)
{
    std::lock_guard<std::recursive_mutex> working(m_fileWork);
    wxString tempPath = TempListPath();
    if (!WriteWholeFile(tempPath, filelist::Encode(next)))
        return Placement::TempNotWritten;
    if (!zv::ReplaceFileAtomically(tempPath, FileListPath()))
        return Placement::NotRenamed;
    return Placement::Placed;
}

bool FileInstaller::OpenFileList(wxFile& list, wxFile* temp)
{
    if (!OpenStoredList(list))
        return false;
    if (!temp)
        return true;
    if (!ClearTempList())
    {
        list.Close();
        return false;
    }

    if (!temp->Open(TempListPath(), wxFile::write))
    {
        ShowCannotOpenTemp();
        list.Close();
        return false;
    }
    return true;
}

// A rewrite that keeps the header and data section goes through the checks and
// messages of OpenFileList, but its temporary list is written once, whole, and
// put in place in one step (FinishRewrite).
bool FileInstaller::BeginRewrite(filelist::Decoded& stored)
{
    wxFile list;
    if (!OpenStoredList(list))
        return false;
    stored = DecodeStored(list);
    list.Close();
    return ClearTempList();
}

bool FileInstaller::FinishRewrite(const filelist::FileList& next)
{
    switch (PutInPlace(next))
    {
    case Placement::Placed:
        return true;
    case Placement::TempNotWritten:
        ShowCannotCreateTemp();
        return false;
    case Placement::NotRenamed:
        if (wxFileExists(FileListPath()))
            ShowCannotDeleteOld();
        return false;
    }
    return false;
}

void FileInstaller::SyncScriptSection()
{
    filelist::Decoded stored;
    if (!BeginRewrite(stored))
        return;
    if (stored.scriptDamage != filelist::kWhole)
        LogDamage(stored.scriptDamage);
    // The first stored entry of a name answers for it, as a search from the start would.
    std::unordered_map<std::string, const filelist::ScriptEntry*> byName;
    for (const filelist::ScriptEntry& entry : stored.list.scripts)
        byName.emplace(filelist::LowerBytes(entry.name), &entry);

    filelist::FileList next = KeptHead(stored);
    for (size_t j = 0; j < m_scriptFiles.size(); ++j)
    {
        filelist::ScriptEntry entry{ListName(m_scriptFiles[j]), Stamp32(m_scriptStamps[j]), {}};
        auto found = byName.find(entry.name);
        // An unchanged file keeps its worlds as they were stored; a changed one has none.
        if (found != byName.end() && found->second->stamp == entry.stamp)
            entry.worlds = found->second->worlds;
        next.scripts.push_back(std::move(entry));
    }
    FinishRewrite(next);
}

bool FileInstaller::RewriteScriptSection()
{
    filelist::Decoded stored;
    if (!BeginRewrite(stored))
        return false;
    filelist::FileList next = KeptHead(stored);
    next.scripts = ScriptEntriesFromMemory();
    return FinishRewrite(next);
}
