// The originals of game files that the add-on replaces: copied into the client
// folder's backup/ and recorded in its manifest before the game file is
// overwritten, so the add-on's removal can put them back.
#pragma once

#include "install/backup_manifest.h"
#include "install/game_directories.h"

#include <map>
#include <string>
#include <vector>
#include <wx/string.h>

class AddonBackup
{
  public:
    // A game file about to receive a data file.
    struct Overwrite
    {
        wxString source;
        wxString target;
        GameFolder kind = GameFolderCount; // while no game folder is known to take it
    };

    struct Verdict
    {
        // The original is safe (kept and recorded, or there is none to keep) and the
        // new bytes are recorded as the add-on's: the target may be overwritten.
        bool mayOverwrite = false;
        // A copy of the original was kept for this overwrite.
        bool keptNow = false;
    };

    // Keeps a copy of every target that holds bytes the add-on did not put there,
    // then records all of them in one rewrite of the manifest. A copy or a record
    // that fails forbids its overwrite.
    void Prepare(const std::vector<Overwrite>& overwrites);
    // The verdict for a target; one that was not prepared is prepared alone first.
    Verdict VerdictFor(const Overwrite& overwrite);
    // Forgets the verdicts, so the next overwrite looks at the game afresh.
    void Forget() { m_verdicts.clear(); }

    // The manifest as it lies in backup/: true with no records when there is none,
    // false when it cannot be read or is damaged.
    static bool LoadManifest(std::vector<backup::Record>& records);
    // Puts a new manifest in place in one step; false when it could not be.
    static bool SaveManifest(const std::vector<backup::Record>& records);
    // Where a record's kept copy lies.
    static wxString CopyPath(const backup::Record& record);

  private:
    std::map<wxString, Verdict> m_verdicts;
};
