// The JSON scenario that sets up a world (format in engine-sim/README.md).
#pragma once

#include "enginesim/faults.h"
#include "enginesim/world.h"

#include <cstdint>
#include <string>

namespace enginesim
{

// What a scenario asks of the transport, applied by whoever owns the server.
struct ScenarioSettings
{
    bool hasFaults = false;
    Faults faults;
    int holdMutexAtStartMs = 0;
    std::uint32_t capacity = 0; // 0: not given
};

// Replaces the world with the scenario's; the world's time source stays. On
// error the world is left as it was and error says what is wrong.
bool LoadScenario(const std::string& json, World& world, ScenarioSettings& settings,
                  std::string& error);

// JSON strings are UTF-8; the engine's texts are Windows-1252 bytes. Each code point
// becomes one byte (U+0000-U+00FF as itself, the Windows-1252 letters of 0x80-0x9F
// to their bytes). False for a code point without a byte.
bool Utf8ToGameBytes(const std::string& utf8, std::string& bytes);

} // namespace enginesim
