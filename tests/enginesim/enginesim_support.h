// Shared pieces of the engine stand-in's tests.
#pragma once

#include "enginesim/engine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace estest
{

// The drone query, exactly as the client sends it.
inline const std::string kDroneQuery =
    "setv va10 0 setv va11 0 sets va30 hist next \"\" loop setv va40 0 setv va00 ooww va30 seta va31 mtoc va30 doif va31 ne null targ va31 doif chem 185 gt 0 outs hist name va30 outs \";\" outv tage outs \";\" setv va21 hist find va30 332 -1 doif va21 ne -1 outs hist utxt va30 va21 else outv -1 endi outs \";\"doif va00 eq 3 addv va11 1 endi setv va40 1 elif va00 eq 3 addv va10 1 endi else outs hist name va30 outs \";\" outv -1 outs \";\" outv -1 outs \";\" setv va40 1 endi doif va40 eq 1 outv va00 outs \":\" setv va20 hist coun va30 subv va20 1 outv hist type va30 va20 outs \";\" outs va30 outs \";\" endi sets va30 hist next va30 untl va30 eq \"\" outs wnam outs \";\" outv va11 outs \";\" outv va10 outs \";\" ";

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
