// A Linux client reaches a game that runs under Wine: the game's own paths name
// the drives of its prefix.
#include "platform/wine_prefix.h"

namespace zv
{

wxString GameWinePrefix(const wxString& gameDir)
{
    return WinePrefixHolding(gameDir);
}

} // namespace zv
