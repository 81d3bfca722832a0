// The request texts built from the script files: every operation reads and cuts
// the files afresh, so an edited file is sent as it is now.
#include "game/caos_texts.h"
#include "install/file_installer.h"
#include "install/game_paths.h"
#include "platform/text_bytes.h"
#include "scripts/cos_file.h"
#include "scripts/cos_parser.h"
#include "scripts/event_scripts.h"

namespace
{

struct ScriptParts
{
    wxString install;
    wxString event;
    wxString remove;
};

// One script file of the source folder, cut into its three parts. False when it
// cannot be read: the file class has logged why, and the file adds nothing.
bool ReadScriptFile(const wxString& name, ScriptParts& parts)
{
    wxString text;
    if (!zv::ReadCosFile(JoinPath(SourceFolder(), name), text))
        return false;
    zv::SplitCosText(text, parts.install, parts.event, parts.remove);
    return true;
}

// Every part is followed by one blank, an empty one too, so the parts of two files
// never run into each other.
void Append(wxString& text, const wxString& part)
{
    text += part;
    text += ' ';
}

bool Holds(const wxArrayString& worlds, const wxString& worldName)
{
    for (const wxString& world : worlds)
        if (zv::AsciiEqualNoCase(world, worldName))
            return true;
    return false;
}

} // namespace

void FileInstaller::CollectScripts(wxString& installText, wxString& eventText) const
{
    installText.clear();
    eventText.clear();
    for (const wxString& name : m_scriptFiles)
    {
        ScriptParts parts;
        if (!ReadScriptFile(name, parts))
            continue;
        Append(installText, parts.install);
        Append(eventText, parts.event);
    }
}

void FileInstaller::CollectNewScripts(const wxString& worldName, wxString& installText,
                                      wxString& eventText, wxString& removeText) const
{
    installText.clear();
    eventText.clear();
    removeText.clear();
    for (size_t j = 0; j < m_scriptFiles.size(); ++j)
    {
        if (Holds(m_worldLists[j], worldName))
            continue;
        ScriptParts parts;
        if (!ReadScriptFile(m_scriptFiles[j], parts))
            continue;
        Append(installText, parts.install);
        Append(eventText, parts.event);
        Append(removeText, parts.remove);
    }
}

wxString FileInstaller::BuildRemovalText() const
{
    wxString removal;
    for (const wxString& name : m_scriptFiles)
    {
        ScriptParts parts;
        if (ReadScriptFile(name, parts))
            Append(removal, parts.remove);
    }
    removal += zv::FromBytes(zv::caos::kClearedMark);
    return removal;
}

wxArrayString FileInstaller::SplitEventScripts(const wxString& eventText)
{
    return zv::SplitEventScripts(eventText);
}
