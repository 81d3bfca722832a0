#include "memory_socket.h"

#include <algorithm>
#include <cstring>

namespace zv::net
{

struct Socket
{
    std::string in;
    std::size_t read = 0;
    std::string out;
};

void Close(Socket* socket)
{
    delete socket;
}

std::vector<Address> Resolve(const std::string&, std::uint16_t, std::string*)
{
    return {};
}

SocketPtr Connect(const std::vector<Address>&, Deadline, ConnectFailure*)
{
    return nullptr;
}

SocketPtr Listen(const Address&, int, std::string*)
{
    return nullptr;
}

std::uint16_t LocalPort(Socket*)
{
    return 0;
}

SocketPtr Accept(Socket*, Deadline)
{
    return nullptr;
}

Io SendAll(Socket* socket, const void* data, std::size_t size, Deadline)
{
    socket->out.append(static_cast<const char*>(data), size);
    return Io::Done;
}

Io ReceiveAll(Socket* socket, void* data, std::size_t size, Deadline, std::size_t* received)
{
    const std::size_t n = std::min(size, socket->in.size() - socket->read);
    if (n > 0)
        std::memcpy(data, socket->in.data() + socket->read, n);
    socket->read += n;
    if (received)
        *received = n;
    return n == size ? Io::Done : Io::Closed;
}

} // namespace zv::net

namespace fuzzsocket
{

zv::net::SocketPtr Open(std::string incoming)
{
    zv::net::SocketPtr socket(new zv::net::Socket);
    socket->in = std::move(incoming);
    return socket;
}

const std::string& Sent(zv::net::Socket* socket)
{
    return socket->out;
}

std::size_t Unread(zv::net::Socket* socket)
{
    return socket->in.size() - socket->read;
}

} // namespace fuzzsocket
