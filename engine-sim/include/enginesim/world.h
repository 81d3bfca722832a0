// The stand-in's game world: its name, game variables, agents, installed
// scripts and the creature history. One World per engine; the interpreter
// works on it in place.
#pragma once

#include "enginesim/value.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>
#include <deque>

namespace enginesim
{

struct Block; // a parsed script body (interpreter side)

constexpr int kTicksPerSecond = 20;
constexpr int kTicksPerMinute = 1200;

// Life states as the history reports them (ooww).
enum LifeState
{
    kNeverExisted = 0,
    kGenomeOnly = 1,
    kMade = 2,
    kAlive = 3,
    kOutOfWorld = 4, // exported or warped
    kDeadWithBody = 5,
    kDeadNoBody = 6,
    kPurged = 7
};

// History event types the stand-in writes itself.
enum EventType
{
    kEventBorn = 3,
    kEventExported = 5,
    kEventDied = 7
};

struct HistoryEvent
{
    int type = 0;
    std::string userText;
};

struct CreatureBody
{
    std::string moniker;
    std::array<float, 256> chemicals{}; // concentrations, 0.0 to 1.0
    std::int64_t birthTick = 0;         // world tick at age 0 (while ageing)
    bool ageing = true;                 // false once dead: the age stays
    std::int64_t frozenAge = 0;
};

struct Agent
{
    AgentId id = 0;
    int family = 0, genus = 0, species = 0;
    std::vector<Value> ov;                // ov00-ov99, allocated on first use
    std::unique_ptr<CreatureBody> creature; // set for a creature's body
};

// One moniker of the history.
struct Creature
{
    std::string moniker;
    std::string name;
    int lifeState = kAlive;
    std::vector<HistoryEvent> events;
    AgentId body = 0; // 0 when the creature has no body in the world
};

using ScriptKey = std::tuple<int, int, int, int>; // family genus species event

struct Script
{
    std::string source;                // the body as received
    std::shared_ptr<const Block> code; // parsed once, at installation
};

class World
{
public:
    World();

    // Empties everything and names the world; "Startup" is the start-up world.
    void Reset(const std::string& name);
    const std::string& Name() const { return m_name; }

    // Game variables; an unset one reads as integer 0. Names are case-sensitive.
    Value GameVariable(const std::string& name) const;
    Value& GameVariableRef(const std::string& name) { return m_gameVars[name]; }
    const std::map<std::string, Value>& GameVariables() const { return m_gameVars; }

    // Agents, in creation order.
    Agent* FindAgent(AgentId id);
    AgentId NewAgent(int family, int genus, int species);
    // Removes the agent; a creature body leaves its creature without one.
    bool KillAgent(AgentId id);
    // Matching ids (0 in the classifier matches anything), taken before a loop runs.
    std::vector<AgentId> Matching(int family, int genus, int species) const;
    std::size_t AgentCount() const { return m_agents.size(); }

    // The creature history.
    Creature* FindCreature(const std::string& moniker);
    const Creature* FindCreature(const std::string& moniker) const;
    // The moniker after the given one; the first for ""; "" after the last or for an unknown one.
    const std::string& NextMoniker(const std::string& moniker) const;
    const std::string& PreviousMoniker(const std::string& moniker) const;
    std::size_t CreatureCount() const { return m_history.size(); }
    // Adds a moniker (false when it exists). With a body, the body is a new agent
    // (family 4) of the given age in ticks.
    bool AddCreature(const std::string& moniker, const std::string& name, int lifeState, bool withBody,
                     std::int64_t ageTicks, const std::vector<HistoryEvent>& events = {});
    // Kills a living creature: life state 5, a "died" event, the age stops; the body stays.
    void Die(Creature& creature);
    // Removes the body from the world (the creature keeps its history).
    void RemoveBody(Creature& creature);
    Creature* CreatureOf(const Agent& body);

    // Time: world ticks advance at 20 a second while the clock runs.
    std::int64_t Ticks() const;
    void AdvanceTicks(std::int64_t ticks);
    void SetClockRunning(bool running);
    bool ClockRunning() const { return m_clockRunning; }
    std::int64_t AgeOf(const CreatureBody& body) const;
    void SetAge(CreatureBody& body, std::int64_t ageTicks);

    std::map<ScriptKey, Script>& Scripts() { return m_scripts; }

private:
    std::string m_name;
    std::map<std::string, Value> m_gameVars;
    std::map<AgentId, std::unique_ptr<Agent>> m_agents;
    AgentId m_nextAgent = 1;
    std::deque<Creature> m_history; // a deque keeps Creature references stable
    std::unordered_map<std::string, std::size_t> m_historyIndex;
    std::map<ScriptKey, Script> m_scripts;
    std::int64_t m_baseTicks = 0;
    bool m_clockRunning = true;
    std::chrono::steady_clock::time_point m_runningSince;
};

} // namespace enginesim
