// The two ways to the engine that the link's tests run over.
#pragma once

#include "game/engine_transport.h"
#include "platform/tcp_socket.h"

#include <cstdint>
#include <ostream>

namespace zvtest
{

enum class Way
{
    SharedMemory,
    Cpx
};

inline const char* NameOf(Way way)
{
    return way == Way::Cpx ? "cpx" : "shm";
}

inline void PrintTo(Way way, std::ostream* os)
{
    *os << NameOf(way);
}

// A loopback port where nothing listens (0 if none could be had): a CPX
// server may be started there later.
inline std::uint16_t IdleLoopbackPort()
{
    const auto addresses = zv::net::Resolve("127.0.0.1", 0);
    zv::net::SocketPtr probe = addresses.empty() ? nullptr : zv::net::Listen(addresses[0], 1);
    return probe ? zv::net::LocalPort(probe.get()) : 0;
}

// The route to a CPX server on this machine's loopback port.
inline EngineRoute CpxRoute(std::uint16_t port, const zv::cpx::Timeouts& timeouts = {})
{
    EngineRoute route;
    route.kind = EngineRoute::Kind::Cpx;
    route.server = {"127.0.0.1", port};
    route.timeouts = timeouts;
    return route;
}

} // namespace zvtest
