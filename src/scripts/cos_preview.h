// What the cos-preview tool shows add-on authors: a COS file's three parts and
// the script-install requests cut from its event part, as the client sends them,
// and the findings of its check.
#pragma once

#include "scripts/cos_check.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <string>

namespace zv
{

struct CosPreview
{
    wxString file;
    wxString install;
    wxString event;
    wxString remove;
    wxArrayString requests;
};

// Parses one file's text (bytes as characters) exactly as script handling does.
CosPreview PreviewCosText(const wxString& file, const wxString& text);

// Labelled plain text: the parts and requests as raw bytes, each preceded by a
// label line that gives its byte count, so the content needs no escaping.
std::string FormatPreviewText(const CosPreview& preview);

// One JSON object on one line, ending in "\n", written as UTF-8; every byte of
// the texts becomes the code point of the same value.
std::string FormatPreviewJson(const CosPreview& preview);

// A JSON string literal (quotes included) for text, UTF-8 encoded.
std::string JsonQuote(const wxString& text);

// "FILE:LINE:COLUMN: warning: TEXT [CODE]" and a line break, as compilers write
// it for editors; the file name in UTF-8, the text's bytes unchanged.
std::string FormatFindingText(const CosFinding& finding);

// One JSON object on one line, ending in "\n": file, line, column, code, text
// (byte n of the text as code point n).
std::string FormatFindingJson(const CosFinding& finding);

} // namespace zv
