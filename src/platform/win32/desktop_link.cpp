#include "platform/link_opener.h"
#include "platform/text_bytes.h"

#include <windows.h>

#include <shellapi.h>

namespace zv
{

void OpenWithDesktop(const wxString& target, LinkKind kind)
{
    // The target goes as the game's 8-bit text, like every other text of the client.
    const std::string bytes = ToBytes(target);
    ShellExecuteA(nullptr, "open", bytes.c_str(), nullptr, nullptr,
                  kind == LinkKind::WebPage ? SW_SHOWNORMAL : SW_SHOW);
}

} // namespace zv
