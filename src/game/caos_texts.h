// Every CAOS text the client sends to the engine, in one place. Plain C++
// (no GUI, no wx), so the engine stand-in's tests and the benchmarks send
// exactly what the client sends.
#pragma once

#include "scripts/marks.h"

#include <string>
#include <string_view>

namespace zv::caos
{

// The loaded world's name; "Startup" at the game's start-up world.
inline constexpr std::string_view kWorldName = "outs wnam";

// "0" when the loaded world is not assimilated.
inline constexpr std::string_view kMarkQuery = "outv game \"zorvani_assimilated\"";

// Probes whose answer is not read: any answer means the engine runs. The poll
// uses the first, the start-up install check the second.
inline constexpr std::string_view kPollProbe = "outv 1";
inline constexpr std::string_view kInstallProbe = "outv \"test\"";

// Every creature of the history: name, age, assimilation age, life state and
// last event, moniker for each drone and each creature without a body, then the
// world's name and the counts of living drones and other living creatures, each
// field ended by ";". One line ending in one blank; "outs \";\"doif" has no
// blank on purpose.
inline constexpr std::string_view kDroneQuery =
    "setv va10 0 setv va11 0 sets va30 hist next \"\" loop setv va40 0 setv va00 ooww va30 seta "
    "va31 mtoc va30 "
    "doif va31 ne null targ va31 doif chem 185 gt 0 outs hist name va30 outs \";\" outv tage outs "
    "\";\" "
    "setv va21 hist find va30 332 -1 doif va21 ne -1 outs hist utxt va30 va21 else outv -1 endi "
    "outs \";\"doif va00 eq 3 addv va11 1 endi setv va40 1 elif va00 eq 3 addv va10 1 endi "
    "else outs hist name va30 outs \";\" outv -1 outs \";\" outv -1 outs \";\" setv va40 1 endi "
    "doif va40 eq 1 outv va00 outs \":\" setv va20 hist coun va30 subv va20 1 outv hist type va30 "
    "va20 "
    "outs \";\" outs va30 outs \";\" endi sets va30 hist next va30 untl va30 eq \"\" "
    "outs wnam outs \";\" outv va11 outs \";\" outv va10 outs \";\" ";

// The virus test and the kill are each joined around a moniker, with nothing
// added: "1" when chemical 215 is above 0; "1" killed, "2" no body.
inline constexpr std::string_view kVirusTestHead = "targ mtoc \"";
inline constexpr std::string_view kVirusTestTail = "\" doif chem 215 gt 0 outv 1 else outv 0 endi";
inline constexpr std::string_view kKillHead = "seta va00 mtoc \"";
inline constexpr std::string_view kKillTail =
    "\" doif va00 eq null outv 2 else targ va00 dead outv 1 endi";

inline std::string VirusTest(std::string_view moniker)
{
    return std::string(kVirusTestHead).append(moniker).append(kVirusTestTail);
}

inline std::string Kill(std::string_view moniker)
{
    return std::string(kKillHead).append(moniker).append(kKillTail);
}

} // namespace zv::caos
