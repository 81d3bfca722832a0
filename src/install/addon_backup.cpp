// Keeping the originals: copy first, then record, and only then may the caller
// overwrite. A kill at any moment leaves each original in the game or in backup/
// with its record; the game file itself is replaced in one step by the caller.
#include "install/addon_backup.h"
#include "install/game_paths.h"
#include "platform/file_copy.h"
#include "platform/file_replace.h"
#include "platform/sha256.h"
#include "platform/text_bytes.h"
#include "platform/whole_file.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_map>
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
// copy cut short never stands where a whole one is looked for.
bool KeepOriginal(const wxString& target, const backup::Record& record)
{
    wxString copy = AddonBackup::CopyPath(record);
    wxString part = PartPath(copy);
    if (!wxFileName::Mkdir(wxFileName(copy).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return false;
    if (zv::KeepAsNewFile(target, copy))
        return true;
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
    std::atomic<std::size_t> next{0};
    const auto work = [&]
    {
        for (std::size_t i = next++; i < overwrites.size(); i = next++)
        {
            const AddonBackup::Overwrite& o = overwrites[i];
            Hashes& h = hashes[i];
            unsigned long long size = 0;
            h.source = zv::FileSha256(o.source, h.sourceSha, size);
            if (!h.source)
                continue;
            h.gameExists = wxFileExists(o.target);
            if (h.gameExists)
                h.game = zv::FileSha256(o.target, h.gameSha, h.gameSize);
        }
    };
    const std::size_t helpers = std::min<std::size_t>(
        {std::max(1u, std::thread::hardware_concurrency()) - 1, 7, overwrites.size() / 64});
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    return hashes;
}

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
    for (std::size_t i = 0; i < overwrites.size(); ++i)
    {
        const Overwrite& o = overwrites[i];
        const Hashes& h = hashes[i];
        Verdict& verdict = m_verdicts[o.target];
        verdict = Verdict();
        batch.push_back(o.target);

        backup::Record next;
        next.gamePath = NameToBytes(o.target);
        if (!h.source)
            continue; // the copy would fail too
        next.installedSha = h.sourceSha;
        auto found = byPath.find(next.gamePath);
        backup::Record* stored = found == byPath.end() ? nullptr : &records[found->second];

        if (h.gameExists)
        {
            const std::string& gameSha = h.gameSha;
            const unsigned long long gameSize = h.gameSize;
            if (!h.game)
                continue; // what cannot be read cannot be kept
            if (stored &&
                (gameSha == stored->installedSha ||
                 (stored->Kept() && gameSha == stored->originalSha && CopyIntact(*stored))))
            {
                // The add-on's own bytes, or an original that is kept already.
                next.copy = stored->copy;
                next.size = stored->size;
                next.originalSha = stored->originalSha;
            }
            else
            {
                next.copy = std::string(kKindFolders[o.kind]) + "/" +
                            NameToBytes(zv::AsciiLower(wxFileName(o.target).GetFullName()));
                next.size = gameSize;
                next.originalSha = gameSha;
                if (!KeepOriginal(o.target, next))
                {
                    wxLogMessage("%s", "Could not keep the original of " + o.target + " in backup");
                    continue;
                }
                verdict.keptNow = true;
            }
        }
        else if (stored && stored->Kept())
        {
            // The player took the add-on's file away: its original is still the one to
            // put back.
            next.copy = stored->copy;
            next.size = stored->size;
            next.originalSha = stored->originalSha;
        }

        if (stored)
            *stored = next;
        else
        {
            byPath.emplace(next.gamePath, records.size());
            records.push_back(next);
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
