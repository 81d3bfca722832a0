// TCP connections for the engine's CPX link, both ends: connect, listen,
// accept, send and receive, every wait bounded by a deadline so that a peer
// that stops answering never blocks its caller for good. One neutral
// interface; the build picks posix/ (BSD sockets) or win32/ (Winsock) behind it.
// Plain C++ with no wxWidgets, so the engine stand-in can use it too.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv::net
{

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// A deadline ms milliseconds from now.
inline Deadline After(int ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

// One open socket. Opaque; owned through SocketPtr.
struct Socket;

// Closes the socket; null is allowed.
void Close(Socket* socket);

struct SocketCloser
{
    void operator()(Socket* socket) const { Close(socket); }
};
// An open socket that closes itself when its owner lets it go.
using SocketPtr = std::unique_ptr<Socket, SocketCloser>;

// A resolved address: the system's socket address, kept as bytes.
struct Address
{
    std::vector<unsigned char> bytes;
};

enum class Io
{
    Done,     // every byte went, or arrived
    Closed,   // the peer ended the connection first
    TimedOut, // the deadline passed first
    Failed    // the connection broke
};

// Every address of host (a name or a numeric address, IPv4 or IPv6) with
// port, in the system's order of preference; empty when it cannot be resolved,
// and then why (if given) holds the system's reason.
std::vector<Address> Resolve(const std::string& host, std::uint16_t port,
                             std::string* why = nullptr);

// Why no connection was made.
enum class ConnectFailure
{
    Refused,    // the host answered that nothing listens on the port
    TimedOut,   // no answer before the deadline
    Unreachable // anything else: no route, network down, no address to try
};

// Connects to the first address that accepts, trying them in order until the
// deadline. Null when none does, and then why (if given) says how the last
// try ended; a refused connection fails as soon as the system reports it (at
// once on Linux, loopback included).
SocketPtr Connect(const std::vector<Address>& addresses, Deadline deadline,
                  ConnectFailure* why = nullptr);

// Listens on address (port 0: a free port the system picks); a port left by a
// program that just ended can be taken again at once. Null on failure, and
// then why (if given) holds the system's reason.
SocketPtr Listen(const Address& address, int backlog, std::string* why = nullptr);

// The local port of a socket (a listener's, when it asked for port 0); 0 on failure.
std::uint16_t LocalPort(Socket* socket);

// Takes the next connection that waits, or null when none came before the deadline.
SocketPtr Accept(Socket* listener, Deadline deadline);

// Sends all size bytes before the deadline.
Io SendAll(Socket* socket, const void* data, std::size_t size, Deadline deadline);

// Receives exactly size bytes before the deadline. received (if given) is set
// to the number that arrived, also when the result is not Done.
Io ReceiveAll(Socket* socket, void* data, std::size_t size, Deadline deadline,
              std::size_t* received = nullptr);

} // namespace zv::net
