// Every test process gets its own namespace for the engine's named objects,
// so tests that run side by side never see each other's engine.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zvtest
{

inline void UseOwnIpcNamespace()
{
    static const bool done = [] {
        std::string ns = "zvtest" + std::to_string(getpid()) + "-";
        setenv("ZORVANI_IPC_NAMESPACE", ns.c_str(), 1);
        return true;
    }();
    (void)done;
}

} // namespace zvtest
