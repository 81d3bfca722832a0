// Keeping the originals: copy first, then record, and only then may the caller
// overwrite. A kill at any moment leaves each original in the game or in backup/
// with its record; the game file itself is replaced in one step by the caller.
#include "install/addon_backup.h"
#include "install/game_paths.h"
#include "install/held_log.h"
#include "install/side_by_side.h"
#include "platform/file_copy.h"
#include "platform/file_replace.h"
#include "platform/sha256.h"
#include "platform/text_bytes.h"
#include "platform/whole_file.h"

#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace
{

// The kinds' folders below backup/, named after the kinds rather than the game's
// folders, which machine.cfg may name otherwise or send to one place.
const char* const kKindFolders[GameFolderCount] = {"Backgrounds",   "BodyData", "Catalogue",
                                                   "Genetics",      "Images",   "OverlayData",
                                                   "ResourceFiles", "Sounds"};

// A kept copy that is still there, as long as the original was.
bool CopyIntact(const backup::Record& record)
{
    wxLogNull quiet;
    return wxFileExists(AddonBackup::CopyPath(record)) &&
           static_cast<std::uint64_t>(
               wxFileName::GetSize(AddonBackup::CopyPath(record)).GetValue()) == record.size;
}

// Copies the game file into the backup under its own name, in one step, so that a
// copy cut short never stands where a whole one is looked for. Its folder is there.
bool KeepOriginal(const wxString& target, const backup::Record& record)
{
    wxString copy = AddonBackup::CopyPath(record);
    if (zv::KeepAsNewFile(target, copy))
        return true;
    wxString part = PartPath(copy);
    if (zv::KeepCopy(target, part) && zv::MoveReplacing(part, copy))
        return true;
    wxLogNull quiet;
    wxRemoveFile(part);
    return false;
}

// What hashing tells of one overwrite: the add-on's bytes and, when the game
// has a file there, the game's.
struct Hashes
{
    bool source = false;
    std::string sourceSha;
    bool gameExists = false;
    bool game = false;
    std::string gameSha;
    unsigned long long gameSize = 0;
};

// Hashing is most of a batch's cost (five sounds of 20 MB take longer than
// copying them), and each file's is its own: they are hashed side by side,
// before the records are made one by one in order.
std::vector<Hashes> HashAll(const std::vector<AddonBackup::Overwrite>& overwrites)
{
    std::vector<Hashes> hashes(overwrites.size());
    SideBySide hashing(overwrites.size(), SideBySide::Helpers(),
                       [&](std::size_t i)
                       {
                           const AddonBackup::Overwrite& o = overwrites[i];
                           Hashes& h = hashes[i];
                           unsigned long long size = 0;
                           h.source = zv::FileSha256(o.source, h.sourceSha, size);
                           if (!h.source)
                               return;
                           h.gameExists = wxFileExists(o.target);
                           if (h.gameExists)
                               h.game = zv::FileSha256(o.target, h.gameSha, h.gameSize);
                       });
    return hashes;
}

// What becomes of one overwrite.
struct Decision
{
    enum
    {
        Refuse, // the game file is not overwritten
        Record, // next is recorded as it is
        Keep    // the original is kept as next says, then next is recorded
    } action = Refuse;
    backup::Record next;
};

Decision Decide(const AddonBackup::Overwrite& o, const Hashes& h, const std::string& gamePath,
                const backup::Record* stored)
{
    Decision d;
    d.next.gamePath = gamePath;
    if (!h.source)
        return d; // the copy would fail too
    d.next.installedSha = h.sourceSha;
    d.action = Decision::Record;
    if (h.gameExists)
    {
        if (!h.game)
        {
            d.action = Decision::Refuse; // what cannot be read cannot be kept
            return d;
        }
        if (stored && (h.gameSha == stored->installedSha ||
                       (stored->Kept() && h.gameSha == stored->originalSha && CopyIntact(*stored))))
        {
            // The add-on's own bytes, or an original that is kept already.
            d.next.copy = stored->copy;
            d.next.size = stored->size;
            d.next.originalSha = stored->originalSha;
        }
        else
        {
            d.next.copy = std::string(kKindFolders[o.kind]) + "/" +
                          NameToBytes(zv::AsciiLower(wxFileName(o.target).GetFullName()));
            d.next.size = h.gameSize;
            d.next.originalSha = h.gameSha;
            d.action = Decision::Keep;
        }
    }
    else if (stored && stored->Kept())
    {
        // The player took the add-on's file away: its original is still the one to
        // put back.
        d.next.copy = stored->copy;
        d.next.size = stored->size;
        d.next.originalSha = stored->originalSha;
    }
    return d;
}

// The kinds' folders below backup/, each made once for a batch.
class KindFolders
{
  public:
    bool Ready(const backup::Record& record)
    {
        const wxString folder = wxFileName(AddonBackup::CopyPath(record)).GetPath();
        return m_made.count(folder) ||
               (wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL) &&
                m_made.insert(folder).second);
    }

  private:
    std::set<wxString> m_made;
};

} // namespace

wxString AddonBackup::CopyPath(const backup::Record& record)
{
    // The copy's name is kept with '/' whatever the platform, as the manifest shows it.
    wxString copy = NameFromBytes(record.copy);
    size_t slash = copy.find('/');
    return JoinPath(JoinPath(BackupFolder(), copy.substr(0, slash)), copy.substr(slash + 1));
}

bool AddonBackup::LoadManifest(std::vector<backup::Record>& records)
{
    records.clear();
    wxString path = ManifestPath();
    if (path.empty() || !wxFileExists(path))
        return true;
    wxLogNull quiet;
    std::string bytes;
    return ReadWholeFile(path, bytes) && backup::Decode(bytes, records);
}

bool AddonBackup::SaveManifest(const std::vector<backup::Record>& records)
{
    if (ManifestPath().empty() ||
        !wxFileName::Mkdir(BackupFolder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return false;
    return WriteWholeFile(TempManifestPath(), backup::Encode(records)) &&
           zv::ReplaceFileAtomically(TempManifestPath(), ManifestPath());
}

void AddonBackup::Prepare(const std::vector<Overwrite>& overwrites)
{
    std::vector<backup::Record> records;
    if (!LoadManifest(records))
    {
        // Its records cannot be told apart, and a rewrite would lose the originals
        // they stand for: nothing is overwritten until it is mended.
        wxLogMessage("%s", "The backup's manifest " + ManifestPath() +
                               " is damaged: no game file is replaced while it is.");
        for (const Overwrite& o : overwrites)
            m_verdicts[o.target] = Verdict();
        return;
    }
    std::unordered_map<std::string, size_t> byPath;
    for (size_t i = 0; i < records.size(); ++i)
        byPath.emplace(records[i].gamePath, i);

    std::vector<wxString> batch;
    const std::vector<Hashes> hashes = HashAll(overwrites);
    const std::size_t count = overwrites.size();

    // Each overwrite is settled against the records as they were stored; a second
    // one of the same game file in this batch only once the first is recorded.
    std::vector<Decision> decisions(count);
    std::vector<bool> again(count);
    std::vector<std::size_t> keeps;
    std::unordered_set<std::string> seen;
    KindFolders folders;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string gamePath = NameToBytes(overwrites[i].target);
        again[i] = !seen.insert(gamePath).second;
        if (again[i])
            continue;
        auto found = byPath.find(gamePath);
        decisions[i] = Decide(overwrites[i], hashes[i], gamePath,
                              found == byPath.end() ? nullptr : &records[found->second]);
        if (decisions[i].action == Decision::Keep && folders.Ready(decisions[i].next))
            keeps.push_back(i);
    }

    // The originals are copied side by side (on Windows, or from another file system,
    // each is a real copy); what the copies log is told in their turn.
    std::vector<HeldLog::Outcome> kept(count);
    {
        SideBySide keeping(
            keeps.size(), SideBySide::Helpers(),
            [&](std::size_t k)
            {
                const std::size_t i = keeps[k];
                kept[i] = HeldLog::Hold(
                    [&] { return KeepOriginal(overwrites[i].target, decisions[i].next); });
            });
    }

    for (std::size_t i = 0; i < count; ++i)
    {
        const Overwrite& o = overwrites[i];
        Verdict& verdict = m_verdicts[o.target];
        verdict = Verdict();
        batch.push_back(o.target);

        Decision& d = decisions[i];
        if (again[i])
        {
            const std::string gamePath = NameToBytes(o.target);
            auto found = byPath.find(gamePath);
            d = Decide(o, hashes[i], gamePath,
                       found == byPath.end() ? nullptr : &records[found->second]);
            if (d.action == Decision::Keep)
                kept[i].ok = folders.Ready(d.next) && KeepOriginal(o.target, d.next);
        }
        HeldLog::Replay(kept[i].lines);
        if (d.action == Decision::Refuse)
            continue;
        if (d.action == Decision::Keep)
        {
            if (!kept[i].ok)
            {
                wxLogMessage("%s", "Could not keep the original of " + o.target + " in backup");
                continue;
            }
            verdict.keptNow = true;
        }

        auto found = byPath.find(d.next.gamePath);
        if (found != byPath.end())
            records[found->second] = d.next;
        else
        {
            byPath.emplace(d.next.gamePath, records.size());
            records.push_back(d.next);
        }
        verdict.mayOverwrite = true;
    }

    if (!SaveManifest(records))
    {
        // Kept copies stay, but unrecorded they would not be put back: nothing is
        // overwritten.
        wxLogMessage("%s", "Could not write the backup's manifest " + ManifestPath());
        for (const wxString& target : batch)
            m_verdicts[target] = Verdict();
    }
}

AddonBackup::Verdict AddonBackup::VerdictFor(const Overwrite& overwrite)
{
    auto found = m_verdicts.find(overwrite.target);
    if (found == m_verdicts.end())
    {
        Prepare({overwrite});
        found = m_verdicts.find(overwrite.target);
    }
    return found->second;
}
