#include "support/environment.h"

#include <cstdlib>

namespace zvtest
{

void SetEnvironment(const std::string& name, const std::optional<std::string>& value)
{
    // The C runtime passes the change on to the process's environment block,
    // which children inherit; an empty value removes the variable. So an
    // empty value cannot be set on Windows, which tests do not need.
    _putenv_s(name.c_str(), value ? value->c_str() : "");
}

std::optional<std::string> GetEnvironment(const std::string& name)
{
    if (const char* v = std::getenv(name.c_str()))
        return std::string(v);
    return std::nullopt;
}

} // namespace zvtest
