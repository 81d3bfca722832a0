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

// An engine whose world comes from the given scenario (the clock stopped unless it says otherwise).
inline void Load(enginesim::Engine& engine, const std::string& json)
{
    std::string error;
    ASSERT_TRUE(engine.LoadScenarioText(json, error)) << error;
}

struct Case
{
    const char* caos;
    const char* reply;
};

// Test names show the CAOS text, not the bytes of the struct.
inline void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << c.caos << '"';
}

} // namespace estest
