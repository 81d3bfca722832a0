// The request texts built from the script files: every operation reads and cuts
// the files afresh, so an edited file is sent as it is now.
#include "install/file_installer.h"
#include "install/game_paths.h"
#include "platform/text_bytes.h"
#include "scripts/cos_file.h"
#include "scripts/cos_parser.h"
#include "scripts/event_scripts.h"
#include "scripts/marks.h"
#include "scripts/script_texts.h"

namespace
{

// One script file of the source folder, cut into its three parts, its characters
// traced to it. False when it cannot be read: the file class has logged why, and
// the file adds nothing.
bool ReadScriptFile(const wxString& name, zv::SourceFiles& files, zv::CosParts& parts)
{
    wxString text;
    if (!zv::ReadCosFile(JoinPath(SourceFolder(), name), text))
        return false;
    const std::size_t file = files.Add(name, text);
    parts = zv::SplitCosText(zv::TracedText(std::move(text), file));
    return true;
}

// Every part is followed by one blank, an empty one too, so the parts of two files
// never run into each other.
void Append(zv::TracedText& text, const zv::TracedText& part)
{
    static const zv::TracedText blank = zv::TracedText::Added(L" ");
    text.Append(part);
    text.Append(blank);
}

} // namespace

void FileInstaller::CollectScripts(zv::ScriptTexts& texts) const
{
    texts = zv::ScriptTexts();
    for (const wxString& name : m_scriptFiles)
    {
        zv::CosParts parts;
        if (!ReadScriptFile(name, texts.files, parts))
            continue;
        Append(texts.install, parts.install);
        Append(texts.event, parts.event);
    }
}

void FileInstaller::CollectNewScripts(const wxString& worldName, zv::ScriptTexts& texts) const
{
    texts = zv::ScriptTexts();
    for (size_t j = 0; j < m_scriptFiles.size(); ++j)
    {
        if (HoldsWorld(m_worldLists[j], worldName))
            continue;
        zv::CosParts parts;
        if (!ReadScriptFile(m_scriptFiles[j], texts.files, parts))
            continue;
        Append(texts.install, parts.install);
        Append(texts.event, parts.event);
        Append(texts.remove, parts.remove);
    }
}

void FileInstaller::BuildRemovalText(zv::ScriptTexts& texts) const
{
    texts = zv::ScriptTexts();
    for (const wxString& name : m_scriptFiles)
    {
        zv::CosParts parts;
        if (ReadScriptFile(name, texts.files, parts))
            Append(texts.remove, parts.remove);
    }
    texts.remove.Append(zv::TracedText::Added(zv::FromBytes(zv::caos::kClearedMark)));
}

void FileInstaller::CollectScripts(wxString& installText, wxString& eventText) const
{
    zv::ScriptTexts texts;
    CollectScripts(texts);
    installText = texts.install.Text();
    eventText = texts.event.Text();
}

void FileInstaller::CollectNewScripts(const wxString& worldName, wxString& installText,
                                      wxString& eventText, wxString& removeText) const
{
    zv::ScriptTexts texts;
    CollectNewScripts(worldName, texts);
    installText = texts.install.Text();
    eventText = texts.event.Text();
    removeText = texts.remove.Text();
}

wxString FileInstaller::BuildRemovalText() const
{
    zv::ScriptTexts texts;
    BuildRemovalText(texts);
    return texts.remove.Text();
}

wxArrayString FileInstaller::SplitEventScripts(const wxString& eventText)
{
    return zv::SplitEventScripts(eventText);
}
