#include "app/tool_keys.h"

#include "app/ids.h"

namespace
{

struct ToolKey
{
    int command;
    int tool;
    int flags;
    int key;
    const char* name;
};

const ToolKey kKeys[] = {
    {ID_KEY_EXIT, wxID_CLOSE, wxACCEL_CTRL, 'Q', "Ctrl+Q"},
    {ID_KEY_ABOUT, wxID_ABOUT, wxACCEL_NORMAL, WXK_F1, "F1"},
    {ID_KEY_CHECK_DRONE, ID_CHECK_DRONE, wxACCEL_CTRL, 'I', "Ctrl+I"},
    {ID_KEY_ASSIMILATE, ID_ASSIMILATE, wxACCEL_CTRL, 'A', "Ctrl+A"},
    {ID_KEY_UPDATE, ID_UPDATE, wxACCEL_CTRL, 'U', "Ctrl+U"},
    {ID_KEY_CLEAN, ID_CLEAN, wxACCEL_CTRL, 'L', "Ctrl+L"},
};

} // namespace

wxAcceleratorTable ToolAcceleratorTable()
{
    wxAcceleratorEntry entries[std::size(kKeys)];
    for (size_t i = 0; i < std::size(kKeys); ++i)
        entries[i].Set(kKeys[i].flags, kKeys[i].key, kKeys[i].command);
    return wxAcceleratorTable(static_cast<int>(std::size(kKeys)), entries);
}

int ToolOfKeyCommand(int command)
{
    for (const ToolKey& key : kKeys)
        if (key.command == command)
            return key.tool;
    return 0;
}

wxString TipWithKey(int tool, const wxString& tip)
{
    if (tip.empty())
        return tip;
    for (const ToolKey& key : kKeys)
        if (key.tool == tool)
            return tip + " (" + key.name + ")";
    return tip;
}
