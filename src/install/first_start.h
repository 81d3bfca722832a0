// The folders a client without a registry finds for itself: its own folder in
// the user's data folder, the game in a Wine prefix, and, when neither the
// registry file nor the search knows the game, the player's answer. What is
// found goes into the registry file, so the next start searches no more.
#pragma once

#include "platform/registry.h"

#include <functional>
#include <memory>
#include <vector>
#include <wx/string.h>

struct FirstStartPlaces
{
    wxString registryFile;     // the registry file, which may not exist yet
    wxString defaultClientDir; // the client's folder when the registry names none
    wxString shippedAddOn;     // the add-on's files that came with the client; may be missing
    std::vector<wxString> winePrefixes; // where the game is looked for, in this order
};

// This machine's places: the registry file in use; $XDG_DATA_HOME/zorvani (or
// ~/.local/share/zorvani); share/zorvani-client/files beside the program's
// folder; $WINEPREFIX, then ~/.wine.
FirstStartPlaces PlacesOfThisMachine();

// Asks the player for both folders, the suggestions filled in; false when cancelled.
using AskFolders = std::function<bool(wxString& clientDir, wxString& gameDir)>;

// The game's folder from the first prefix whose registry names a folder that
// holds machine.cfg; false when none does. notes gets a line for each prefix
// that exists and does not serve, saying why.
bool FindGameUnderWine(const std::vector<wxString>& prefixes, wxString& folder,
                       std::vector<wxString>& notes);

// The registry file with what it lacks filled in. The client's folder, when
// not named, is the default one, made and given the shipped add-on's files; a
// game folder that the file does not name validly is looked for under Wine;
// without the client's key and without a game, the player is asked, and a
// cancel leaves the client's key missing (with help on where the keys go). The
// registry returned holds what was found even when the file cannot be written.
// notes gets lines for the log: what was found, made, written, or not.
std::unique_ptr<zv::RegistryFile> CompleteRegistryFile(const FirstStartPlaces& places,
                                                       const AskFolders& ask,
                                                       std::vector<wxString>& notes);

// The registry LocateGame reads here: the system's own where the setup
// program writes it; the registry file, completed first, elsewhere.
std::unique_ptr<zv::RegistrySource> OpenRegistryForLocating(const AskFolders& ask,
                                                            std::vector<wxString>& notes);
