// A client that dies holding the engine's mutex, as its own process: it takes
// the named mutex and ends without giving it back. Tests start it where a
// real process boundary is needed (an abandoned mutex is one owned by a
// process that ended).
// usage: zv_abandon_mutex NAME   exit 0 once it has ended holding the mutex
#include "platform/engine_ipc.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: zv_abandon_mutex NAME\n");
        return 2;
    }
    zv::ipc::Object* mutex = zv::ipc::OpenNamedMutex(argv[1]);
    if (!mutex)
    {
        std::fprintf(stderr, "zv_abandon_mutex: no mutex \"%s\"\n", argv[1]);
        return 1;
    }
    if (zv::ipc::WaitMutex(mutex, 10000) != zv::ipc::MutexWait::Acquired)
        return 1;
    return 0; // neither released nor closed
}
