// The check cos-preview runs for add-on authors: the places where the client's
// cutting of their COS files, or the game after it, does something else than
// the text says, found before a player's world is touched.
#pragma once

#include "scripts/traced_text.h"

#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

namespace zv
{

// One COS file of an add-on: its name as the author gave it and its text as
// ReadCosFile reads it (bytes as characters).
struct CosSource
{
    wxString name;
    wxString text;
};

struct CosFinding
{
    Place place;            // file, line and column of the byte the finding is about
    std::size_t offset = 0; // that byte's offset in the file
    std::string code;       // the kind of finding, one word: "no-endm", "bad-header", ...
    wxString text;          // what happens there; may quote the file's bytes
};

// Checks the files of one add-on, cut exactly as the client cuts them and taken
// together in the given order as the client sends them. Findings come sorted by
// file, then position.
std::vector<CosFinding> CheckCosFiles(const std::vector<CosSource>& files);

} // namespace zv
