// On Windows (Wine included) the game's drive letters are the client's own.
#include "platform/wine_prefix.h"

namespace zv
{

wxString GameWinePrefix(const wxString&)
{
    return wxString();
}

} // namespace zv
