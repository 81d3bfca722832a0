#include "scripts/cos_file.h"

#include "platform/text_bytes.h"

#include <wx/file.h>

#include <cstring>
#include <string>

namespace zv
{

bool ReadCosFile(const wxString& path, wxString& text)
{
    text.clear();
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;

    // Read to the end rather than trusting the length up front: a pipe has
    // none, and a file that changes under us still gives a consistent text.
    // Reading stops at the first NUL, so a binary file costs only its head.
    std::string bytes;
    char buffer[65536];
    for (;;)
    {
        const auto got = file.Read(buffer, sizeof buffer);
        if (got == wxInvalidOffset)
            return false;
        if (got == 0)
            break;
        const void* nul = std::memchr(buffer, '\0', static_cast<size_t>(got));
        if (nul != nullptr)
        {
            bytes.append(buffer, static_cast<const char*>(nul) - buffer);
            break;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    // Swapped in: the wide text of a long file is not copied once more.
    wxString read = FromBytes(bytes);
    text.swap(read);
    return true;
}

} // namespace zv
