#include "enginesim/world.h"

#include <algorithm>

namespace enginesim
{

namespace
{
const std::string kEmpty;
constexpr int kCreatureFamily = 4;
} // namespace

const char* KindName(Value::Kind kind)
{
    switch (kind)
    {
    case Value::Kind::Integer:
        return "an integer";
    case Value::Kind::Float:
        return "a float";
    case Value::Kind::String:
        return "a string";
    case Value::Kind::Agent:
        return "an agent";
    }
    return "a value";
}

World::World() : m_runningSince(std::chrono::steady_clock::now())
{
    Reset("Startup");
}

void World::Reset(const std::string& name)
{
    m_name = name;
    m_gameVars.clear();
    m_agents.clear();
    m_history.clear();
    m_historyIndex.clear();
    m_scripts.clear();
    // Agent ids keep counting, so a reference held across a reset never finds a new agent.
}

Value World::GameVariable(const std::string& name) const
{
    auto it = m_gameVars.find(name);
    return it == m_gameVars.end() ? Value::Int(0) : it->second;
}

Agent* World::FindAgent(AgentId id)
{
    if (id == 0)
        return nullptr;
    auto it = m_agents.find(id);
    return it == m_agents.end() ? nullptr : it->second.get();
}

AgentId World::NewAgent(int family, int genus, int species)
{
    auto agent = std::make_unique<Agent>();
    agent->id = m_nextAgent++;
    agent->family = family;
    agent->genus = genus;
    agent->species = species;
    AgentId id = agent->id;
    m_agents.emplace(id, std::move(agent));
    return id;
}

bool World::KillAgent(AgentId id)
{
    auto it = m_agents.find(id);
    if (it == m_agents.end())
        return false;
    if (it->second->creature)
    {
        if (Creature* c = FindCreature(it->second->creature->moniker))
        {
            // A living creature removed outright is dead and gone.
            if (c->lifeState == kAlive)
                c->events.push_back({kEventDied, ""});
            if (c->lifeState == kAlive || c->lifeState == kDeadWithBody)
                c->lifeState = kDeadNoBody;
            c->body = 0;
        }
    }
    m_agents.erase(it);
    return true;
}

std::vector<AgentId> World::Matching(int family, int genus, int species) const
{
    std::vector<AgentId> ids;
    for (const auto& [id, a] : m_agents)
    {
        if ((family == 0 || a->family == family) && (genus == 0 || a->genus == genus) &&
            (species == 0 || a->species == species))
            ids.push_back(id);
    }
    return ids;
}

Creature* World::FindCreature(const std::string& moniker)
{
    auto it = m_historyIndex.find(moniker);
    return it == m_historyIndex.end() ? nullptr : &m_history[it->second];
}

const Creature* World::FindCreature(const std::string& moniker) const
{
    auto it = m_historyIndex.find(moniker);
    return it == m_historyIndex.end() ? nullptr : &m_history[it->second];
}

const std::string& World::NextMoniker(const std::string& moniker) const
{
    if (moniker.empty())
        return m_history.empty() ? kEmpty : m_history.front().moniker;
    auto it = m_historyIndex.find(moniker);
    if (it == m_historyIndex.end() || it->second + 1 >= m_history.size())
        return kEmpty;
    return m_history[it->second + 1].moniker;
}

const std::string& World::PreviousMoniker(const std::string& moniker) const
{
    if (moniker.empty())
        return m_history.empty() ? kEmpty : m_history.back().moniker;
    auto it = m_historyIndex.find(moniker);
    if (it == m_historyIndex.end() || it->second == 0)
        return kEmpty;
    return m_history[it->second - 1].moniker;
}

bool World::AddCreature(const std::string& moniker, const std::string& name, int lifeState, bool withBody,
                        std::int64_t ageTicks, const std::vector<HistoryEvent>& events)
{
    // An empty moniker would end every history walk early.
    if (moniker.empty() || m_historyIndex.count(moniker))
        return false;
    Creature c;
    c.moniker = moniker;
    c.name = name;
    c.lifeState = lifeState;
    c.events = events;
    if (withBody)
    {
        c.body = NewAgent(kCreatureFamily, 1, 0);
        Agent* a = FindAgent(c.body);
        a->creature = std::make_unique<CreatureBody>();
        a->creature->moniker = moniker;
        SetAge(*a->creature, ageTicks);
        if (lifeState != kAlive && lifeState != kMade)
        {
            a->creature->ageing = false;
            a->creature->frozenAge = ageTicks;
        }
    }
    m_historyIndex.emplace(moniker, m_history.size());
    m_history.push_back(std::move(c));
    return true;
}

void World::Die(Creature& creature)
{
    if (creature.lifeState != kAlive)
        return;
    creature.lifeState = kDeadWithBody;
    creature.events.push_back({kEventDied, ""});
    if (Agent* a = FindAgent(creature.body); a && a->creature)
    {
        a->creature->frozenAge = AgeOf(*a->creature);
        a->creature->ageing = false;
    }
}

void World::RemoveBody(Creature& creature)
{
    if (creature.body == 0)
        return;
    // The creature keeps its life state: out of the world or dead, as the caller set it.
    AgentId body = creature.body;
    creature.body = 0;
    if (Agent* a = FindAgent(body))
        a->creature.reset();
    m_agents.erase(body);
}

Creature* World::CreatureOf(const Agent& body)
{
    return body.creature ? FindCreature(body.creature->moniker) : nullptr;
}

std::int64_t World::Ticks() const
{
    if (!m_clockRunning)
        return m_baseTicks;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                    m_runningSince)
                  .count();
    return m_baseTicks + ms * kTicksPerSecond / 1000;
}

void World::AdvanceTicks(std::int64_t ticks)
{
    m_baseTicks += ticks;
}

void World::SetClockRunning(bool running)
{
    if (running == m_clockRunning && running)
        return;
    m_baseTicks = Ticks();
    m_clockRunning = running;
    m_runningSince = std::chrono::steady_clock::now();
}

std::int64_t World::AgeOf(const CreatureBody& body) const
{
    return body.ageing ? Ticks() - body.birthTick : body.frozenAge;
}

void World::SetAge(CreatureBody& body, std::int64_t ageTicks)
{
    body.birthTick = Ticks() - ageTicks;
    body.frozenAge = ageTicks;
}

} // namespace enginesim
