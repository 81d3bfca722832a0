// The stand-in's game world: its name, game variables, agents, installed
// scripts and the creature history. One World per engine; the interpreter
// works on it in place.
#pragma once

#include "enginesim/value.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace enginesim
{

struct Block; // a parsed script body (interpreter side)

constexpr int kTicksPerSecond = 20;
constexpr int kTicksPerMinute = 1200;

// Commands one request may run before it is stopped, unless the scenario says otherwise.
constexpr std::uint64_t kDefaultCommandBudget = 20'000'000;
constexpr std::uint32_t kDefaultRandomSeed = 4711;

// Life states as ooww reports them. They follow from a creature's history and body.
enum LifeState
{
    kNeverExisted = 0,
    kGenomeOnly = 1, // a genome in an egg or a slot, never born
    kMade = 2,       // a body that was never born
    kAlive = 3,
    kOutOfWorld = 4, // exported or warped out
    kDeadWithBody = 5,
    kDeadNoBody = 6,
    kUnreferenced = 7 // nothing in the world refers to the history any more
};

// History event types the stand-in gives a meaning.
enum EventType
{
    kEventBorn = 3,
    kEventExported = 5,
    kEventImported = 6,
    kEventDied = 7,
    kEventWarpedOut = 16,
    kEventWarpedIn = 17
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
    bool ageing = false;                // only while its creature lives
    std::int64_t frozenAge = 0;
};

struct Agent
{
    AgentId id = 0;
    int family = 0, genus = 0, species = 0;
    std::vector<Value> ov;                  // ov00-ov99, allocated on first use
    std::unique_ptr<CreatureBody> creature; // set for a creature's body
};

// One moniker of the history.
struct Creature
{
    std::string moniker;
    std::string name;
    std::vector<HistoryEvent> events;
    AgentId body = 0; // 0 when the creature has no body in the world
};

using ScriptKey = std::tuple<int, int, int, int>; // family genus species event

struct Script
{
    std::string source;                // the body as received
    std::shared_ptr<const Block> code; // parsed once, at installation
};

// Where world time comes from. The steady clock by default; tests step their own.
class TimeSource
{
  public:
    virtual ~TimeSource() = default;
    virtual std::chrono::steady_clock::time_point Now() const = 0;
};

// A clock that moves only when told, so tests step world time instead of sleeping.
class SteppedClock : public TimeSource
{
  public:
    std::chrono::steady_clock::time_point Now() const override;
    void Advance(std::chrono::milliseconds step);

  private:
    std::atomic<std::int64_t> m_ms{0};
};

class World
{
  public:
    // time: where world time comes from; null for the steady clock.
    explicit World(std::shared_ptr<const TimeSource> time = nullptr);

    // Empties the world's contents and names it; "Startup" is the start-up world.
    // Clock, random generator and command budget stay.
    void Reset(const std::string& name);
    const std::string& Name() const { return m_name; }

    // Game variables; an unset one reads as integer 0. Names are case-sensitive.
    Value GameVariable(const std::string& name) const;
    Value& GameVariableRef(const std::string& name) { return m_gameVars[name]; }
    const std::map<std::string, Value>& GameVariables() const { return m_gameVars; }

    // Agents, in creation order.
    Agent* FindAgent(AgentId id);
    const Agent* FindAgent(AgentId id) const;
    AgentId NewAgent(int family, int genus, int species);
    // Removes the agent. A creature's body that goes this way dies (if it had not).
    bool KillAgent(AgentId id);
    // Matching ids in creation order (0 in the classifier matches anything).
    std::vector<AgentId> Matching(int family, int genus, int species) const;
    std::size_t AgentCount() const { return m_agents.size(); }

    // The creature history, kept by moniker in byte order.
    Creature* FindCreature(const std::string& moniker);
    const Creature* FindCreature(const std::string& moniker) const;
    // The history of a moniker, made empty when there is none yet (the engine does
    // that for lookups by moniker); null for the empty moniker.
    Creature* HistoryOf(const std::string& moniker);
    // The moniker after the given one in byte order; the first for "" and for an
    // unknown one; "" after the last.
    const std::string& NextMoniker(const std::string& moniker) const;
    // The moniker before the given one; the last for "" and for an unknown one; "" before the
    // first.
    const std::string& PreviousMoniker(const std::string& moniker) const;
    std::size_t CreatureCount() const { return m_history.size(); }
    // Adds a moniker with its history. With a body, the body is a new agent
    // (family 4) of the given age in ticks. False when the moniker is empty or
    // exists, or when a body is asked for a creature that has left the world.
    bool AddCreature(const std::string& moniker, const std::string& name, bool withBody,
                     std::int64_t ageTicks, std::vector<HistoryEvent> events = {{kEventBorn, ""}});
    // What ooww answers, from the history and the body.
    int LifeStateOf(const Creature& creature) const;
    // True when the creature's last export or import was an export or a warp out.
    static bool HasLeft(const Creature& creature);
    bool HasBody(const Creature& creature) const;
    // Appends an event; a "died" event stops the age, a "born" one starts it.
    void AddEvent(Creature& creature, HistoryEvent event);
    // Kills the creature: a "died" event unless it has one; the body stays.
    void Die(Creature& creature);
    // The creature leaves the world with an export (5) or warp out (16) event; its body goes.
    void Leave(Creature& creature, int eventType);
    // Removes the body from the world; the history stays as it is.
    void RemoveBody(Creature& creature);
    Creature* CreatureOf(const Agent& body);

    // Time: world ticks advance at 20 a second while the clock runs.
    std::int64_t Ticks() const;
    void AdvanceTicks(std::int64_t ticks);
    void SetClockRunning(bool running);
    bool ClockRunning() const { return m_clockRunning; }
    void UseTimeSource(std::shared_ptr<const TimeSource> time);
    const std::shared_ptr<const TimeSource>& Time() const { return m_time; }
    std::int64_t AgeOf(const CreatureBody& body) const;
    void SetAge(CreatureBody& body, std::int64_t ageTicks);

    std::map<ScriptKey, Script>& Scripts() { return m_scripts; }

    // The world's own random generator, so engines never share a sequence.
    std::mt19937& Random() { return m_random; }
    void Seed(std::uint32_t seed) { m_random.seed(seed); }

    // Commands one request may run before it is stopped; 0: no limit, as in the engine.
    std::uint64_t CommandBudget() const { return m_commandBudget; }
    void SetCommandBudget(std::uint64_t budget) { m_commandBudget = budget; }

  private:
    // A body ages while its creature lives, and keeps its age otherwise.
    void UpdateAgeing(Creature& creature);

    std::string m_name;
    std::map<std::string, Value> m_gameVars;
    std::map<AgentId, std::unique_ptr<Agent>> m_agents;
    AgentId m_nextAgent = 1;
    std::map<std::string, Creature> m_history; // std::string orders by unsigned bytes
    std::map<ScriptKey, Script> m_scripts;
    std::shared_ptr<const TimeSource> m_time;
    std::int64_t m_baseTicks = 0;
    bool m_clockRunning = true;
    std::chrono::steady_clock::time_point m_runningSince;
    std::mt19937 m_random{kDefaultRandomSeed};
    std::uint64_t m_commandBudget = kDefaultCommandBudget;
};

} // namespace enginesim
