#include "caos.h"

namespace enginesim
{

void CommandTable::Add(CommandDef def)
{
    auto space = def.name.find(' ');
    if (space != std::string::npos)
        m_namespaces[def.name.substr(0, space)] = 1;
    auto& map = def.rvalue ? m_rvalues : m_commands;
    std::string key = def.name;
    auto [it, inserted] = map.insert_or_assign(key, std::move(def));
    (void)inserted;
    m_all.push_back(&it->second);
}

const CommandDef* CommandTable::Find(const std::string& name, bool rvalue) const
{
    const auto& map = rvalue ? m_rvalues : m_commands;
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

const CommandTable& Commands()
{
    // Built on first use: a static library drops object files nobody refers to,
    // so each group is registered by an explicit call rather than a static object.
    static const CommandTable table = []
    {
        CommandTable t;
        RegisterGameCommands(t);
        RegisterVariableCommands(t);
        RegisterOutputCommands(t);
        RegisterAgentCommands(t);
        RegisterCreatureCommands(t);
        RegisterScriptCommands(t);
        RegisterControlCommands(t);
        return t;
    }();
    return table;
}

} // namespace enginesim
