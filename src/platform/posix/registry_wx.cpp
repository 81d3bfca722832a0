// Without a Windows registry the values come from the registry file; a player
// whose file lacks the client's key is told where it is and what goes in it.
#include "platform/registry.h"

namespace zv
{

std::unique_ptr<RegistrySource> OpenSystemRegistry()
{
    const wxString path = DefaultRegistryFilePath();
    auto registry = std::make_unique<RegistryFile>(RegistryFile::Load(path));
    registry->SetMissingKeyHelp(RegistryFileHelp(path));
    return registry;
}

wxString RegistryFileInUse()
{
    return DefaultRegistryFilePath();
}

} // namespace zv
