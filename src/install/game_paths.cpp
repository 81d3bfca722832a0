#include "install/game_paths.h"
#include "platform/text_bytes.h"

#include <wx/filefn.h>

wxString g_programDir;
wxString g_gameDir;

wxString JoinPath(const wxString& folder, const wxString& name)
{
    return folder + wxFILE_SEP_PATH + name;
}

wxString SourceFolder()
{
    return JoinPath(g_programDir, "files");
}

wxString FileListPath()
{
    return JoinPath(g_programDir, "filelist.hxl");
}

wxString TempListPath()
{
    return JoinPath(g_programDir, "filelist.tmp");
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
