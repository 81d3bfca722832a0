// A CAOS value: integer, float, string (bytes, never transcoded) or agent.
#pragma once

#include <cstdint>
#include <string>

namespace enginesim
{

using AgentId = std::uint32_t; // 0 is null; ids are never reused within a world

struct Value
{
    enum class Kind
    {
        Integer,
        Float,
        String,
        Agent
    };

    Kind kind = Kind::Integer;
    std::int32_t i = 0;
    float f = 0.0f;
    std::string s;
    AgentId agent = 0;

    static Value Int(std::int32_t v)
    {
        Value r;
        r.i = v;
        return r;
    }
    static Value Flt(float v)
    {
        Value r;
        r.kind = Kind::Float;
        r.f = v;
        return r;
    }
    static Value Str(std::string v)
    {
        Value r;
        r.kind = Kind::String;
        r.s = std::move(v);
        return r;
    }
    static Value Agt(AgentId v)
    {
        Value r;
        r.kind = Kind::Agent;
        r.agent = v;
        return r;
    }

    bool IsNumber() const { return kind == Kind::Integer || kind == Kind::Float; }
    float AsFloat() const { return kind == Kind::Float ? f : static_cast<float>(i); }
    // Truncates a float toward zero, as the engine does for integer arguments.
    std::int32_t AsInt() const { return kind == Kind::Integer ? i : static_cast<std::int32_t>(f); }
};

// The name of a kind ("integer", "string", ...).
const char* KindName(Value::Kind kind);

} // namespace enginesim
