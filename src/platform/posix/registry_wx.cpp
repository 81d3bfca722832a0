// Without a Windows registry the values come from the registry file; a player
// without one gets a new one to fill in and is told where it is.
#include "platform/registry.h"

namespace zv
{

std::unique_ptr<RegistrySource> OpenSystemRegistry()
{
    return std::make_unique<RegistryFile>(RegistryFile::OpenOrCreate(DefaultRegistryFilePath()));
}

} // namespace zv
