#include "game/virus_check.h"

#include "platform/text_bytes.h"

const char kNotValidDroneCaption[] = "Not a valid drone";
const char kNotValidDroneText[] = "Either the list is empty or you have not selected a drone or it "
                                  "is not possible to check the selected drone.";

namespace
{

// Letters of Windows-1252 above ASCII: the accented Latin letters and the few
// letters among 0x80-0x9F; the multiplication and division signs are not letters.
bool IsCodePageLetter(unsigned int c)
{
    switch (c)
    {
    case 0x83: // f with hook
    case 0x8A: // S caron
    case 0x8C: // OE
    case 0x8E: // Z caron
    case 0x9A: // s caron
    case 0x9C: // oe
    case 0x9E: // z caron
    case 0x9F: // Y diaeresis
    case 0xAA: // feminine ordinal
    case 0xB5: // micro
    case 0xBA: // masculine ordinal
        return true;
    default:
        return c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7;
    }
}

} // namespace

wxString DroneDisplayText(const wxString& moniker, const wxString& name)
{
    wxString text = "'" + moniker;
    if (!name.empty() && !zv::AsciiEqualNoCase(name, moniker))
        text += " (" + name + ")";
    return text + "'";
}

bool IsCheckableMoniker(const wxString& moniker)
{
    if (moniker.empty())
        return false;
    for (wxString::const_iterator it = moniker.begin(); it != moniker.end(); ++it)
    {
        const unsigned int c = (*it).GetValue();
        const bool ascii =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ascii && !IsCodePageLetter(c))
            return false;
    }
    return true;
}
