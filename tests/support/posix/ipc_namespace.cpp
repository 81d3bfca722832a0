#include "support/ipc_namespace.h"

#include <cstdlib>
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zvtest
{

std::string& IpcNamespace()
{
    static std::string ns;
    return ns;
}

void RemoveOwnIpcObjects()
{
    const std::string& ns = IpcNamespace();
    if (ns.empty())
        return;
    if (DIR* d = opendir("/dev/shm"))
    {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(ns, 0) == 0)
                shm_unlink(("/" + std::string(e->d_name)).c_str());
        closedir(d);
    }
}

void UseOwnIpcNamespace()
{
    static const bool done = []
    {
        const pid_t self = getpid();
        IpcNamespace() = "zvtest" + std::to_string(self) + "-";
        setenv("ZORVANI_IPC_NAMESPACE", IpcNamespace().c_str(), 1);
        static pid_t owner = self;
        // Only the test process itself clears up, not a forked engine child.
        std::atexit(
            []
            {
                if (getpid() == owner)
                    RemoveOwnIpcObjects();
            });
        return true;
    }();
    (void)done;
}

} // namespace zvtest
