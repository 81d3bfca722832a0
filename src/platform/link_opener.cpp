#include "platform/link_opener.h"

#include <utility>

namespace zv
{

namespace
{

LinkOpener& CurrentOpener()
{
    static LinkOpener opener = OpenWithDesktop;
    return opener;
}

} // namespace

void OpenLink(const wxString& target, LinkKind kind)
{
    CurrentOpener()(target, kind);
}

LinkOpener ReplaceLinkOpener(LinkOpener opener)
{
    if (!opener)
        opener = OpenWithDesktop;
    return std::exchange(CurrentOpener(), std::move(opener));
}

} // namespace zv
