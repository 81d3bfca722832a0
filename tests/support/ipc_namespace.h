// Every test process gets its own namespace for the engine's named objects,
// so tests that run side by side never see each other's engine.
#pragma once

namespace zvtest
{

// Sets ZORVANI_IPC_NAMESPACE for this process and the children it starts
// (once per process). Where named objects outlive their creator (POSIX shared
// memory), the ones a killed engine could not remove go when the process ends.
void UseOwnIpcNamespace();

} // namespace zvtest
