#include "platform/file_replace.h"

#include <windows.h>

namespace zv
{

bool ReplaceFileAtomically(const wxString& source, const wxString& target)
{
    return ::MoveFileExW(source.wc_str(), target.wc_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool MoveReplacing(const wxString& source, const wxString& target)
{
    return ::MoveFileExW(source.wc_str(), target.wc_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

} // namespace zv
