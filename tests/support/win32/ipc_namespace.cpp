#include "support/ipc_namespace.h"

#include <cstdlib>
#include <windows.h>

namespace zvtest
{

std::string& IpcNamespace()
{
    static std::string ns;
    return ns;
}

void RemoveOwnIpcObjects()
{
    // Nothing to do: a named kernel object goes with its last handle, so a
    // killed engine leaves nothing behind.
}

void UseOwnIpcNamespace()
{
    static const bool done = []
    {
        IpcNamespace() = "zvtest" + std::to_string(GetCurrentProcessId()) + "-";
        _putenv_s("ZORVANI_IPC_NAMESPACE", IpcNamespace().c_str());
        return true;
    }();
    (void)done;
}

} // namespace zvtest
