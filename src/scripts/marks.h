// The marks that tell an assimilated world from a clean one: the game variable
// zorvani_assimilated set to 1 when the scripts go in, to 0 when they are swept
// out. They end the removal text of the script files and are sent on their own,
// so they live with the script texts. Plain C++.
#pragma once

#include <string_view>

namespace zv::caos
{

inline constexpr std::string_view kAssimilatedMark = " setv game \"zorvani_assimilated\" 1 ";
inline constexpr std::string_view kClearedMark = " setv game \"zorvani_assimilated\" 0 ";

} // namespace zv::caos
