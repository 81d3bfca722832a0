// Reading a COS script file the way script handling sees it.
#pragma once

#include <wx/string.h>

namespace zv
{

// Reads the file's bytes up to its first NUL into text (byte n becomes
// character n), without newline translation. False when the file cannot be
// opened or read; the file class has then logged the reason.
bool ReadCosFile(const wxString& path, wxString& text);

} // namespace zv
