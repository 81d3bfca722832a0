#include "game/engine_transport.h"

std::unique_ptr<EngineTransport> MakeTransport(const std::string& gameName,
                                               const EngineRoute& route)
{
    if (route.kind == EngineRoute::Kind::Cpx)
        return MakeCpxTransport(route.server, route.timeouts);
    return MakeSharedMemoryTransport(gameName);
}
