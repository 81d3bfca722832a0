#include "support/ipc_namespace.h"

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace zvtest
{

namespace
{

std::string g_namespace;
pid_t g_owner = 0;

// The engine emulation keeps its objects as shared-memory objects, which glibc
// lists under /dev/shm; a name starting with the namespace is this process's.
void RemoveOwnIpcObjects()
{
    // A child forked from the test process that ends through exit() must not
    // remove what its parent still uses.
    if (g_namespace.empty() || getpid() != g_owner)
        return;
    if (DIR* d = opendir("/dev/shm"))
    {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(g_namespace, 0) == 0)
                shm_unlink(("/" + std::string(e->d_name)).c_str());
        closedir(d);
    }
}

} // namespace

void UseOwnIpcNamespace()
{
    if (!g_namespace.empty())
        return;
    g_owner = getpid();
    g_namespace = "zvtest" + std::to_string(g_owner) + "-";
    setenv("ZORVANI_IPC_NAMESPACE", g_namespace.c_str(), 1);
    std::atexit(RemoveOwnIpcObjects);
}

} // namespace zvtest
