#include "platform/registry.h"

#include <wx/msw/registry.h>

namespace zv
{

namespace
{

class WindowsRegistry : public RegistrySource
{
  public:
    // The game and its installer are 32-bit programs: read the 32-bit view, so a
    // 64-bit build finds the same keys and the same ProgramFilesDir as they do.
    bool KeyExists(const wxString& key) override
    {
        wxRegKey reg(key, wxRegKey::WOW64ViewMode_32);
        return reg.Exists();
    }

    bool QueryString(const wxString& key, const wxString& name, wxString& value) override
    {
        wxRegKey reg(key, wxRegKey::WOW64ViewMode_32);
        if (!reg.Exists() || !reg.HasValue(name))
            return false;
        wxString read;
        // raw = false: an expandable string comes back with its variables expanded.
        if (!reg.QueryValue(name, read, false))
            return false;
        value = read;
        return true;
    }
};

} // namespace

std::unique_ptr<RegistrySource> OpenSystemRegistry()
{
    return std::make_unique<WindowsRegistry>();
}

wxString RegistryFileInUse()
{
    return wxString();
}

} // namespace zv
