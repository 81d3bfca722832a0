// Setting environment variables in tests the same way on every platform.
#pragma once

#include <optional>
#include <string>

namespace zvtest
{

// Sets (or, with no value, removes) a variable of this process; children started afterwards inherit
// it.
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);
std::optional<std::string> GetEnvironment(const std::string& name);

// Sets a variable for one scope and puts back what was there before.
class ScopedEnvironment
{
  public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value)
        : m_name(std::move(name)), m_before(GetEnvironment(m_name))
    {
        SetEnvironment(m_name, value);
    }
    ~ScopedEnvironment() { SetEnvironment(m_name, m_before); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string m_name;
    std::optional<std::string> m_before;
};

} // namespace zvtest
