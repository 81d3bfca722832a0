#include "enginesim/world.h"

#include <algorithm>

namespace enginesim
{

namespace
{

const std::string kEmpty;
constexpr int kCreatureFamily = 4;

class SteadyTime : public TimeSource
{
  public:
    std::chrono::steady_clock::time_point Now() const override
    {
        return std::chrono::steady_clock::now();
    }
};

bool HasEvent(const Creature& c, int type)
{
    return std::any_of(c.events.begin(), c.events.end(),
                       [type](const HistoryEvent& e) { return e.type == type; });
}

} // namespace

const char* KindName(Value::Kind kind)
{
    switch (kind)
    {
    case Value::Kind::Integer:
        return "integer";
    case Value::Kind::Float:
        return "float";
    case Value::Kind::String:
        return "string";
    case Value::Kind::Agent:
        return "agent";
    }
    return "value";
}

std::chrono::steady_clock::time_point SteppedClock::Now() const
{
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m_ms.load()));
}

void SteppedClock::Advance(std::chrono::milliseconds step)
{
    m_ms += step.count();
}

World::World(std::shared_ptr<const TimeSource> time)
    : m_time(time ? std::move(time) : std::make_shared<SteadyTime>()), m_runningSince(m_time->Now())
{
    Reset("Startup");
}

void World::Reset(const std::string& name)
{
    m_name = name;
    m_gameVars.clear();
    m_agents.clear();
    m_history.clear();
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
    auto it = m_agents.find(id);
    return it == m_agents.end() ? nullptr : it->second.get();
}

const Agent* World::FindAgent(AgentId id) const
{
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
            // A creature whose body is removed outright is dead and gone.
            if (!HasEvent(*c, kEventDied) && !HasLeft(*c))
                c->events.push_back({kEventDied, ""});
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
    auto it = m_history.find(moniker);
    return it == m_history.end() ? nullptr : &it->second;
}

const Creature* World::FindCreature(const std::string& moniker) const
{
    auto it = m_history.find(moniker);
    return it == m_history.end() ? nullptr : &it->second;
}

Creature* World::HistoryOf(const std::string& moniker)
{
    // An empty moniker would end every history walk at once.
    if (moniker.empty())
        return nullptr;
    Creature& c = m_history[moniker];
    c.moniker = moniker;
    return &c;
}

const std::string& World::NextMoniker(const std::string& moniker) const
{
    if (m_history.empty())
        return kEmpty;
    auto it = m_history.find(moniker);
    if (it == m_history.end())
        return m_history.begin()->first;
    ++it;
    return it == m_history.end() ? kEmpty : it->first;
}

const std::string& World::PreviousMoniker(const std::string& moniker) const
{
    if (m_history.empty())
        return kEmpty;
    auto it = m_history.find(moniker);
    if (it == m_history.end())
        return m_history.rbegin()->first;
    return it == m_history.begin() ? kEmpty : std::prev(it)->first;
}

bool World::AddCreature(const std::string& moniker, const std::string& name, bool withBody,
                        std::int64_t ageTicks, std::vector<HistoryEvent> events)
{
    if (moniker.empty() || m_history.count(moniker))
        return false;
    Creature c;
    c.moniker = moniker;
    c.name = name;
    c.events = std::move(events);
    if (withBody && HasLeft(c))
        return false;
    if (withBody)
    {
        c.body = NewAgent(kCreatureFamily, 1, 0);
        Agent* a = FindAgent(c.body);
        a->creature = std::make_unique<CreatureBody>();
        a->creature->moniker = moniker;
        SetAge(*a->creature, ageTicks);
    }
    Creature& added = m_history.emplace(moniker, std::move(c)).first->second;
    UpdateAgeing(added);
    return true;
}

bool World::HasLeft(const Creature& c)
{
    for (auto it = c.events.rbegin(); it != c.events.rend(); ++it)
    {
        switch (it->type)
        {
        case kEventExported:
        case kEventWarpedOut:
            return true;
        case kEventImported:
        case kEventWarpedIn:
            return false;
        default:
            break;
        }
    }
    return false;
}

bool World::HasBody(const Creature& c) const
{
    return c.body != 0 && FindAgent(c.body) != nullptr;
}

int World::LifeStateOf(const Creature& c) const
{
    const bool body = HasBody(c);
    if (HasEvent(c, kEventDied))
        return body ? kDeadWithBody : kDeadNoBody;
    if (HasLeft(c))
        return kOutOfWorld;
    const bool born = HasEvent(c, kEventBorn);
    if (body)
        return born ? kAlive : kMade;
    // No body, never died, never left: a genome still waiting to hatch, or a
    // history that nothing refers to any more.
    return born || c.events.empty() ? kUnreferenced : kGenomeOnly;
}

void World::UpdateAgeing(Creature& c)
{
    Agent* a = FindAgent(c.body);
    if (!a || !a->creature)
        return;
    CreatureBody& b = *a->creature;
    const bool shouldAge = LifeStateOf(c) == kAlive;
    if (shouldAge == b.ageing)
        return;
    const std::int64_t age = AgeOf(b);
    b.ageing = shouldAge;
    SetAge(b, age);
}

void World::AddEvent(Creature& c, HistoryEvent event)
{
    c.events.push_back(std::move(event));
    UpdateAgeing(c);
}

void World::Die(Creature& c)
{
    if (HasEvent(c, kEventDied))
        return;
    AddEvent(c, {kEventDied, ""});
}

void World::Leave(Creature& c, int eventType)
{
    AddEvent(c, {eventType, ""});
    RemoveBody(c);
}

void World::RemoveBody(Creature& c)
{
    const AgentId body = c.body;
    c.body = 0;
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
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(m_time->Now() - m_runningSince)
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
    m_runningSince = m_time->Now();
}

void World::UseTimeSource(std::shared_ptr<const TimeSource> time)
{
    m_baseTicks = Ticks();
    m_time = time ? std::move(time) : std::make_shared<SteadyTime>();
    m_runningSince = m_time->Now();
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
