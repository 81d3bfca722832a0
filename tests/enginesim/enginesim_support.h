// Shared pieces of the engine stand-in's tests.
#pragma once

#include "enginesim/engine.h"
#include "game/caos_texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace estest
{

// The drone query, exactly as the client sends it.
inline const std::string kDroneQuery{zv::caos::kDroneQuery};

// An engine whose world comes from the given scenario.
inline void Load(enginesim::Engine& engine, const std::string& json)
{
    std::string error;
    ASSERT_TRUE(engine.LoadScenarioText(json, error)) << error;
}

// A CAOS text and what is expected of it (a reply, or a part of an error text).
struct Case
{
    const char* name; // the test's name in ctest's list: letters, digits, "_"
    const char* caos;
    const char* reply;
};

// Failure messages show the CAOS text with its bytes escaped.
inline void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << enginesim::EscapeForLog(c.caos) << '"';
}

// Names each parameterised test after its case's "name" member.
struct ByName
{
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const
    {
        return info.param.name;
    }
};

} // namespace estest
