#include "enginesim/scenario.h"

#include <nlohmann/json.hpp>

namespace enginesim
{

namespace
{

using nlohmann::json;

struct ScenarioError
{
    std::string message;
};

// Windows-1252's letters at 0x80-0x9F, by byte; 0 where the code page has none.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string Bytes(const json& j, const std::string& what)
{
    if (!j.is_string())
        throw ScenarioError{what + " must be a string"};
    std::string out;
    if (!Utf8ToGameBytes(j.get<std::string>(), out))
        throw ScenarioError{what + " holds a letter that Windows-1252 cannot write"};
    return out;
}

std::int64_t Integer(const json& j, const std::string& what)
{
    if (!j.is_number_integer())
        throw ScenarioError{what + " must be a whole number"};
    return j.get<std::int64_t>();
}

// World time and ages, in ticks. Far beyond any world (14 million years at 20
// ticks a second), and far enough inside 64 bits that the running clock and
// the age sums never overflow.
constexpr std::int64_t kMaxTicks = std::int64_t(1) << 53;

std::int64_t Ticks(const json& j, const std::string& what)
{
    const std::int64_t ticks = Integer(j, what);
    if (ticks < 0 || ticks > kMaxTicks)
        throw ScenarioError{what + " must be 0 to " + std::to_string(kMaxTicks) + " ticks"};
    return ticks;
}

// A world's agents, all entries together: each is made one by one, so a
// count must not cost more than a test world could ever want.
constexpr std::int64_t kMaxAgents = 100000;

bool Flag(const json& j, const std::string& what)
{
    if (!j.is_boolean())
        throw ScenarioError{what + " must be true or false"};
    return j.get<bool>();
}

Value ToValue(const json& j, const std::string& what)
{
    if (j.is_number_integer())
        return Value::Int(static_cast<std::int32_t>(j.get<std::int64_t>()));
    if (j.is_number_float())
        return Value::Flt(j.get<float>());
    if (j.is_string())
        return Value::Str(Bytes(j, what));
    throw ScenarioError{what + " must be a number or a string"};
}

void ReadTransport(const json& t, ScenarioSettings& s)
{
    if (!t.is_object())
        throw ScenarioError{"\"transport\" must be an object"};
    for (auto it = t.begin(); it != t.end(); ++it)
    {
        const std::string& k = it.key();
        const std::string what = "\"transport\"." + k;
        if (k == "capacity")
            s.capacity = static_cast<std::uint32_t>(Integer(*it, what));
        else if (k == "holdMutexAtStartMs")
            s.holdMutexAtStartMs = static_cast<int>(Integer(*it, what));
        else
        {
            s.hasFaults = true;
            if (k == "replyDelayMs")
                s.faults.replyDelayMs = static_cast<int>(Integer(*it, what));
            else if (k == "claimedCapacity")
                s.faults.claimedCapacity = static_cast<std::uint32_t>(Integer(*it, what));
            else if (k == "wrongMagic")
                s.faults.wrongMagic = Flag(*it, what);
            else if (k == "replyWithoutNul")
                s.faults.replyWithoutNul = Flag(*it, what);
            else if (k == "exitWhileWaiting")
                s.faults.exitWhileWaiting = Flag(*it, what);
            else if (k == "cpxCloseAfterHeader")
                s.faults.cpxCloseAfterHeader = Flag(*it, what);
            else if (k == "cpxCloseHalfway")
                s.faults.cpxCloseHalfway = Flag(*it, what);
            else if (k == "cpxNeverAnswer")
                s.faults.cpxNeverAnswer = Flag(*it, what);
            else if (k == "cpxClaimedLength")
                s.faults.cpxClaimedLength = static_cast<std::uint32_t>(Integer(*it, what));
            else
                throw ScenarioError{"unknown entry " + what};
        }
    }
}

void ReadCreature(const json& c, World& world, std::size_t n)
{
    const std::string at = "creature " + std::to_string(n + 1);
    if (!c.is_object() || !c.contains("moniker"))
        throw ScenarioError{at + " needs a \"moniker\""};
    if (c.contains("lifeState"))
        throw ScenarioError{
            at + ": \"lifeState\" is not given but follows from \"events\" and \"body\""};
    std::string moniker = Bytes(c["moniker"], at + " \"moniker\"");
    std::string name = c.contains("name") ? Bytes(c["name"], at + " \"name\"") : std::string();
    std::int64_t age = c.contains("age") ? Ticks(c["age"], at + " \"age\"") : 0;
    std::vector<HistoryEvent> events;
    if (c.contains("events"))
    {
        if (!c["events"].is_array())
            throw ScenarioError{at + " \"events\" must be a list"};
        for (const json& e : c["events"])
        {
            HistoryEvent ev;
            if (!e.is_object() || !e.contains("type"))
                throw ScenarioError{at + ": every event needs a \"type\""};
            ev.type = static_cast<int>(Integer(e["type"], at + " event \"type\""));
            if (e.contains("text"))
                ev.userText = Bytes(e["text"], at + " event \"text\"");
            events.push_back(std::move(ev));
        }
    }
    else
        events.push_back({kEventBorn, ""});
    Creature probe;
    probe.events = events;
    const bool left = World::HasLeft(probe);
    // A creature that has left the world took its body along.
    const bool body = c.contains("body") ? Flag(c["body"], at + " \"body\"") : !left;
    if (body && left)
        throw ScenarioError{
            at + ": its last export or import was an export or a warp out, so it has no body here"};
    if (!world.AddCreature(moniker, name, body, age, std::move(events)))
        throw ScenarioError{at + ": the moniker is empty or used twice"};
    if (c.contains("chemicals"))
    {
        const json& chems = c["chemicals"];
        if (!chems.is_object())
            throw ScenarioError{at + " \"chemicals\" must be an object of number: concentration"};
        Creature* cr = world.FindCreature(moniker);
        Agent* a = world.FindAgent(cr->body);
        if (!a)
            throw ScenarioError{at + " has chemicals but no body"};
        for (auto it = chems.begin(); it != chems.end(); ++it)
        {
            char* end = nullptr;
            long chem = std::strtol(it.key().c_str(), &end, 10);
            if (it.key().empty() || *end || chem < 0 || chem > 255 || !it->is_number())
                throw ScenarioError{at + ": chemical \"" + it.key() +
                                    "\" must be 0 to 255 with a number"};
            a->creature->chemicals[static_cast<std::size_t>(chem)] = it->get<float>();
        }
    }
}

} // namespace

bool Utf8ToGameBytes(const std::string& in, std::string& out)
{
    out.clear();
    for (std::size_t p = 0; p < in.size();)
    {
        unsigned char c = static_cast<unsigned char>(in[p]);
        char32_t cp;
        int extra;
        if (c < 0x80)
            cp = c, extra = 0;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0)
            cp = c & 0x07, extra = 3;
        else
            return false;
        if (p + static_cast<std::size_t>(extra) >= in.size())
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            unsigned char cc = static_cast<unsigned char>(in[p + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        p += static_cast<std::size_t>(extra) + 1;
        if (cp <= 0xFF)
        {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        for (int b = 0; b < 32; ++b)
        {
            if (kCp1252High[b] == cp)
            {
                out += static_cast<char>(0x80 + b);
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

bool LoadScenario(const std::string& text, World& world, ScenarioSettings& settings,
                  std::string& error)
{
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
    {
        error = "the scenario is not a JSON object";
        return false;
    }
    try
    {
        World fresh(world.Time());
        ScenarioSettings s;
        fresh.Reset(j.contains("world") ? Bytes(j["world"], "\"world\"") : std::string("Startup"));
        if (j.contains("clock"))
        {
            const json& c = j["clock"];
            if (!c.is_object())
                throw ScenarioError{"\"clock\" must be an object"};
            if (c.contains("ticks"))
                fresh.AdvanceTicks(Ticks(c["ticks"], "\"clock\".ticks") - fresh.Ticks());
            if (c.contains("running"))
                fresh.SetClockRunning(Flag(c["running"], "\"clock\".running"));
        }
        if (j.contains("transport"))
            ReadTransport(j["transport"], s);
        if (j.contains("commandBudget"))
        {
            const std::int64_t budget = Integer(j["commandBudget"], "\"commandBudget\"");
            if (budget < 0)
                throw ScenarioError{"\"commandBudget\" must be 0 (no limit) or more"};
            fresh.SetCommandBudget(static_cast<std::uint64_t>(budget));
        }
        if (j.contains("randomSeed"))
            fresh.Seed(static_cast<std::uint32_t>(Integer(j["randomSeed"], "\"randomSeed\"")));
        if (j.contains("gameVariables"))
        {
            const json& g = j["gameVariables"];
            if (!g.is_object())
                throw ScenarioError{"\"gameVariables\" must be an object"};
            for (auto it = g.begin(); it != g.end(); ++it)
            {
                std::string name;
                if (!Utf8ToGameBytes(it.key(), name))
                    throw ScenarioError{"game variable name \"" + it.key() +
                                        "\" cannot be written in Windows-1252"};
                fresh.GameVariableRef(name) = ToValue(*it, "game variable \"" + it.key() + "\"");
            }
        }
        if (j.contains("agents"))
        {
            if (!j["agents"].is_array())
                throw ScenarioError{"\"agents\" must be a list"};
            for (const json& a : j["agents"])
            {
                if (!a.is_object())
                    throw ScenarioError{"each agent must be an object"};
                int f = a.contains("family")
                            ? static_cast<int>(Integer(a["family"], "agent family"))
                            : 0;
                int g =
                    a.contains("genus") ? static_cast<int>(Integer(a["genus"], "agent genus")) : 0;
                int sp = a.contains("species")
                             ? static_cast<int>(Integer(a["species"], "agent species"))
                             : 0;
                std::int64_t count = a.contains("count") ? Integer(a["count"], "agent count") : 1;
                if (count > kMaxAgents - static_cast<std::int64_t>(fresh.AgentCount()))
                    throw ScenarioError{"\"agents\" asks for more than " +
                                        std::to_string(kMaxAgents) + " agents"};
                for (std::int64_t k = 0; k < count; ++k)
                    fresh.NewAgent(f, g, sp);
            }
        }
        if (j.contains("creatures"))
        {
            if (!j["creatures"].is_array())
                throw ScenarioError{"\"creatures\" must be a list"};
            std::size_t n = 0;
            for (const json& c : j["creatures"])
                ReadCreature(c, fresh, n++);
        }
        world = std::move(fresh);
        settings = s;
        return true;
    }
    catch (const ScenarioError& e)
    {
        error = e.message;
    }
    catch (const nlohmann::json::exception& e)
    {
        error = e.what();
    }
    return false;
}

} // namespace enginesim
