// What the installer tells the user: the boxes it shows where file handling
// fails, and its log lines about the list.
#include "install/file_installer.h"
#include "install/game_paths.h"

#include <wx/defs.h>
#include <wx/filefn.h>
#include <wx/log.h>

void FileInstaller::ShowFileError(const wxString& text)
{
    m_prompts.Message(nullptr, "File error", text, wxOK | wxICON_EXCLAMATION | wxCENTRE);
}

void FileInstaller::ShowCannotOpenList()
{
    ShowFileError("Could not open the filelist:\n" + FileListPath() +
                  "\nMake sure you have read/write permissions.");
}

void FileInstaller::ShowCannotDeleteTemp()
{
    ShowFileError("Could not delete the tempfile:\n" + TempListPath() +
                  "\nMake sure it is not writeprotected.");
}

void FileInstaller::ShowCannotCreateTemp()
{
    wxString tempPath = TempListPath();
    ShowFileError("Could not create the tempfile:\n" + tempPath + "\nMake sure the directory:\n" +
                  wxPathOnly(tempPath) + "\nis not writeprotected.");
}

void FileInstaller::ShowCannotOpenTemp()
{
    ShowFileError("Could not open the tempfile:\n" + TempListPath() +
                  "\nMake sure you have read/write permissions.");
}

void FileInstaller::ShowCannotDeleteOld()
{
    ShowFileError("Could not delete old file:\n" + FileListPath() +
                  "\nMake sure it is not writeprotected.");
}

void FileInstaller::LogDamage(std::size_t offset)
{
    wxLogMessage("%s", wxString::Format("The file list %s is damaged at byte %zu; "
                                        "what follows is not used and the files are offered again.",
                                        FileListPath(), offset));
}

void FileInstaller::LogNotPlaced()
{
    wxLogMessage("%s", "Could not put the file list in place: " + FileListPath());
}

void FileInstaller::ReportFailures(wxWindow* parent, const wxArrayString& failed)
{
    if (failed.empty())
    {
        m_prompts.Message(parent, "Failed", "Failed Update", wxOK | wxICON_EXCLAMATION | wxCENTRE);
        return;
    }
    wxString text = "Failed to update following files:\n  ";
    for (const wxString& name : failed)
        text += name + "\n";
    text += "Before these files are not updated the scripts\ncannot be updated either! Please "
            "check if those\n"
            "files are probably writeprotected.";
    m_prompts.Message(parent, "Failed Update", text, wxOK | wxICON_EXCLAMATION | wxCENTRE);
}
