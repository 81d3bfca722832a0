// Every test process gets its own namespace for the engine's named objects,
// so tests that run side by side never see each other's engine. Objects that
// a killed engine could not remove are cleared when the test process ends
// (POSIX; Windows removes them with their last handle).
#pragma once

#include <string>

namespace zvtest
{

// The prefix this process put into ZORVANI_IPC_NAMESPACE; empty before UseOwnIpcNamespace.
std::string& IpcNamespace();

// Removes the shared objects named in this process's namespace.
void RemoveOwnIpcObjects();

// Sets ZORVANI_IPC_NAMESPACE for this process and its children, once.
void UseOwnIpcNamespace();

} // namespace zvtest
