// Without a Windows registry the values come from the registry file.
#include "platform/registry.h"

namespace zv
{

std::unique_ptr<RegistrySource> OpenSystemRegistry()
{
    return std::make_unique<RegistryFile>(RegistryFile::Load(DefaultRegistryFilePath()));
}

} // namespace zv
