#include "install/game_paths.h"
#include "platform/text_bytes.h"

#include <wx/filefn.h>

wxString g_programDir;
wxString g_gameDir;

wxString JoinPath(const wxString& folder, const wxString& name)
{
    return folder + wxFILE_SEP_PATH + name;
}

namespace
{

// Without the client's own folder there is none of its files: joined to an empty
// folder the names would point at the root ("/files", a drive's root on Windows).
wxString InProgramDir(const char* name)
{
    return g_programDir.empty() ? wxString() : JoinPath(g_programDir, name);
}

} // namespace

wxString SourceFolder()
{
    return InProgramDir("files");
}

wxString FileListPath()
{
    return InProgramDir("filelist.hxl");
}

wxString TempListPath()
{
    return InProgramDir("filelist.tmp");
}

wxString BackupFolder()
{
    return InProgramDir("backup");
}

wxString ManifestPath()
{
    return g_programDir.empty() ? wxString() : JoinPath(BackupFolder(), "manifest");
}

wxString TempManifestPath()
{
    return g_programDir.empty() ? wxString() : JoinPath(BackupFolder(), "manifest.tmp");
}

wxString PartPath(const wxString& path)
{
    return path + ".zvpart";
}

std::string NameToBytes(const wxString& name)
{
    wxCharBuffer buf = name.mb_str(*wxConvFileName);
    if (name.empty() || buf.length() > 0)
        return std::string(buf.data(), buf.length());
    return zv::ToBytes(name);
}

wxString NameFromBytes(const std::string& bytes)
{
    wxString name(bytes.data(), *wxConvFileName, bytes.size());
    if (bytes.empty() || !name.empty())
        return name;
    return zv::FromBytes(bytes);
}
