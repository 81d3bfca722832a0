// TCP sockets on POSIX. Every socket is non-blocking; each wait is a poll()
// bounded by the caller's deadline.
#include "platform/tcp_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zv::net
{

struct Socket
{
    int fd;
};

namespace
{

// Milliseconds left until the deadline, for poll(); 0 once it has passed.
int MsLeft(Deadline deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Rounded up, so a wait never ends a little before its deadline.
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 1 << 30));
}

// Waits until the socket is ready for events; Done, TimedOut or Failed.
Io WaitFor(int fd, short events, Deadline deadline)
{
    for (;;)
    {
        const int left = Clock::now() >= deadline ? 0 : MsLeft(deadline);
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, left);
        if (n > 0)
            return Io::Done; // errors and hang-ups show in the call that follows
        if (n == 0)
            return Io::TimedOut;
        if (errno != EINTR)
            return Io::Failed;
    }
}

int NewSocket(int family)
{
    return socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

void NoDelay(int fd)
{
    // Each side writes one piece and then waits for the other: nothing to gather.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

const sockaddr* AsSockaddr(const Address& a)
{
    return reinterpret_cast<const sockaddr*>(a.bytes.data());
}

int FamilyOf(const Address& a)
{
    sockaddr_storage s{};
    std::memcpy(&s, a.bytes.data(), std::min(a.bytes.size(), sizeof s));
    return s.ss_family;
}

SocketPtr ConnectOne(const Address& address, Deadline deadline, ConnectFailure& why)
{
    why = ConnectFailure::Unreachable;
    if (address.bytes.empty())
        return nullptr;
    const int fd = NewSocket(FamilyOf(address));
    if (fd < 0)
        return nullptr;
    SocketPtr socket(new Socket{fd});
    NoDelay(fd);
    int error = 0;
    if (connect(fd, AsSockaddr(address), static_cast<socklen_t>(address.bytes.size())) == 0)
        return socket;
    if (errno == EINPROGRESS || errno == EINTR)
    {
        const Io waited = WaitFor(fd, POLLOUT, deadline);
        if (waited != Io::Done)
        {
            if (waited == Io::TimedOut)
                why = ConnectFailure::TimedOut;
            return nullptr;
        }
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return nullptr;
        if (error == 0)
            return socket;
    }
    else
        error = errno;
    if (error == ECONNREFUSED)
        why = ConnectFailure::Refused;
    else if (error == ETIMEDOUT)
        why = ConnectFailure::TimedOut;
    return nullptr;
}

} // namespace

void Close(Socket* socket)
{
    if (!socket)
        return;
    close(socket->fd);
    delete socket;
}

std::vector<Address> Resolve(const std::string& host, std::uint16_t port, std::string* why)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    std::vector<Address> addresses;
    const int failed = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (failed != 0)
    {
        if (why)
            *why = failed == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(failed);
        return addresses;
    }
    for (const addrinfo* a = found; a; a = a->ai_next)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(a->ai_addr);
        addresses.push_back(Address{{bytes, bytes + a->ai_addrlen}});
    }
    freeaddrinfo(found);
    return addresses;
}

SocketPtr Connect(const std::vector<Address>& addresses, Deadline deadline, ConnectFailure* why)
{
    ConnectFailure last = ConnectFailure::Unreachable;
    for (const Address& address : addresses)
    {
        if (Clock::now() >= deadline)
        {
            last = ConnectFailure::TimedOut;
            break;
        }
        if (SocketPtr socket = ConnectOne(address, deadline, last))
            return socket;
    }
    if (why)
        *why = last;
    return nullptr;
}

SocketPtr Listen(const Address& address, int backlog, std::string* why)
{
    const auto fail = [why]
    {
        if (why)
            *why = std::strerror(errno);
        return nullptr;
    };
    if (address.bytes.empty())
    {
        errno = EINVAL;
        return fail();
    }
    const int fd = NewSocket(FamilyOf(address));
    if (fd < 0)
        return fail();
    SocketPtr socket(new Socket{fd});
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, AsSockaddr(address), static_cast<socklen_t>(address.bytes.size())) != 0 ||
        listen(fd, backlog) != 0)
        return fail();
    return socket;
}

std::uint16_t LocalPort(Socket* socket)
{
    sockaddr_storage s{};
    socklen_t size = sizeof s;
    if (!socket || getsockname(socket->fd, reinterpret_cast<sockaddr*>(&s), &size) != 0)
        return 0;
    if (s.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&s)->sin_port);
    if (s.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&s)->sin6_port);
    return 0;
}

SocketPtr Accept(Socket* listener, Deadline deadline)
{
    if (!listener)
        return nullptr;
    for (;;)
    {
        if (WaitFor(listener->fd, POLLIN, deadline) != Io::Done)
            return nullptr;
        const int fd = accept4(listener->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
        {
            NoDelay(fd);
            return SocketPtr(new Socket{fd});
        }
        // A client that gave up while it waited in the queue: take the next.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && errno != EINTR)
            return nullptr;
    }
}

Io SendAll(Socket* socket, const void* data, std::size_t size, Deadline deadline)
{
    if (!socket)
        return Io::Failed;
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        // No SIGPIPE when the peer has gone: that is a failed send, not the end of the program.
        const ssize_t n = send(socket->fd, p, size, MSG_NOSIGNAL);
        if (n > 0)
        {
            p += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return errno == EPIPE || errno == ECONNRESET ? Io::Closed : Io::Failed;
        const Io waited = WaitFor(socket->fd, POLLOUT, deadline);
        if (waited != Io::Done)
            return waited;
    }
    return Io::Done;
}

Io ReceiveAll(Socket* socket, void* data, std::size_t size, Deadline deadline,
              std::size_t* received)
{
    std::size_t got = 0;
    Io result = socket ? Io::Done : Io::Failed;
    char* p = static_cast<char*>(data);
    while (socket && got < size)
    {
        const ssize_t n = recv(socket->fd, p + got, size - got, 0);
        if (n > 0)
        {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0)
        {
            result = Io::Closed;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
        {
            result = errno == ECONNRESET ? Io::Closed : Io::Failed;
            break;
        }
        result = WaitFor(socket->fd, POLLIN, deadline);
        if (result != Io::Done)
            break;
    }
    if (received)
        *received = got;
    return result;
}

} // namespace zv::net
