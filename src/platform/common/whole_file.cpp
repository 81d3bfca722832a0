/*
 * Moves whole files to and from byte strings, failing on a short read or write; a failed read
 * leaves the string empty.
 */
#include "platform/whole_file.h"

#include <wx/file.h>

bool ReadWholeFile(wxFile& file, std::string& bytes)
{
    bytes.clear();
    wxFileOffset length = file.Length();
    if (length < 0 || file.Seek(0) == wxInvalidOffset)
        return false;
    bytes.assign(static_cast<size_t>(length), '\0');
    bool ok =
        length == 0 || file.Read(&bytes[0], bytes.size()) == static_cast<ssize_t>(bytes.size());
    // The caller's open file is left at its start, even after a failed read.
    file.Seek(0);
    if (!ok)
        bytes.clear();
    return ok;
}

bool ReadWholeFile(const wxString& path, std::string& bytes)
{
    bytes.clear();
    wxFile file;
    return file.Open(path, wxFile::read) && ReadWholeFile(file, bytes);
}

bool WriteWholeFile(const wxString& path, const std::string& bytes)
{
    wxFile file;
    if (!file.Create(path, true))
        return false;
    bool written = bytes.empty() || file.Write(bytes.data(), bytes.size()) == bytes.size();
    // Flush and Close stand before && so that they run even when the write failed.
    written = file.Flush() && written;
    return file.Close() && written;
}
