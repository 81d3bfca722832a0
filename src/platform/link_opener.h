// Opening a web address or a "mailto:" target with the desktop's default
// handler, behind one seam that tests can take over.
#pragma once

#include <functional>
#include <wx/string.h>

namespace zv
{

// What a target is; Windows shows a web page normally and a new mail as it likes.
enum class LinkKind
{
    WebPage,
    Mail
};

using LinkOpener = std::function<void(const wxString& target, LinkKind kind)>;

// Hands the target to the opener in place (the desktop's unless replaced);
// reports nothing: a target the desktop cannot handle simply does not open.
void OpenLink(const wxString& target, LinkKind kind);

// Puts an opener in place of the current one and returns the one it replaced;
// an empty opener puts the desktop's back.
LinkOpener ReplaceLinkOpener(LinkOpener opener);

// The desktop's own: ShellExecuteA on Windows, wxLaunchDefaultBrowser elsewhere.
void OpenWithDesktop(const wxString& target, LinkKind kind);

} // namespace zv
