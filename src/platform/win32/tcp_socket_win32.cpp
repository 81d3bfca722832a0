// TCP sockets on Windows (Winsock 2). Every socket is non-blocking; each wait
// is a select() bounded by the caller's deadline. select() rather than
// WSAPoll: WSAPoll does not report a refused connect on older Windows.
#include "platform/tcp_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

namespace zv::net
{

struct Socket
{
    SOCKET handle;
};

namespace
{

// Winsock is started once per process and left running until it ends.
bool Started()
{
    static const bool started = []
    {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

timeval Left(Deadline deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    const long long us = std::clamp<long long>(left, 0, 1LL << 40);
    timeval tv;
    tv.tv_sec = static_cast<long>(us / 1000000);
    tv.tv_usec = static_cast<long>(us % 1000000);
    return tv;
}

enum class Want
{
    Read,
    Write
};

// Waits until the socket is ready; Done, TimedOut or Failed. A failed connect
// shows as an exception, so that set is watched for writers too.
Io WaitFor(SOCKET s, Want want, Deadline deadline)
{
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval tv = Left(deadline);
    const int n = want == Want::Read ? select(0, &ready, nullptr, &failed, &tv)
                                     : select(0, nullptr, &ready, &failed, &tv);
    if (n > 0)
        return Io::Done; // errors show in the call that follows
    return n == 0 ? Io::TimedOut : Io::Failed;
}

SOCKET NewSocket(int family)
{
    SOCKET s = socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return s;
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
    // The handle is not passed on to programs this one starts.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return s;
}

void NoDelay(SOCKET s)
{
    // Each side writes one piece and then waits for the other: nothing to gather.
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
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
    const SOCKET s = NewSocket(FamilyOf(address));
    if (s == INVALID_SOCKET)
        return nullptr;
    SocketPtr socket(new Socket{s});
    NoDelay(s);
    int error = 0;
    if (connect(s, AsSockaddr(address), static_cast<int>(address.bytes.size())) == 0)
        return socket;
    if (WSAGetLastError() == WSAEWOULDBLOCK)
    {
        const Io waited = WaitFor(s, Want::Write, deadline);
        if (waited != Io::Done)
        {
            if (waited == Io::TimedOut)
                why = ConnectFailure::TimedOut;
            return nullptr;
        }
        int size = sizeof error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
            return nullptr;
        if (error == 0)
            return socket;
    }
    else
        error = WSAGetLastError();
    if (error == WSAECONNREFUSED)
        why = ConnectFailure::Refused;
    else if (error == WSAETIMEDOUT)
        why = ConnectFailure::TimedOut;
    return nullptr;
}

// The system's own words for a Winsock error, without the line break it ends in.
std::string SystemText(int error)
{
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n && text ? std::string(text, n) : "error " + std::to_string(error);
    LocalFree(text);
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

bool IsGone(int error)
{
    return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN;
}

} // namespace

void Close(Socket* socket)
{
    if (!socket)
        return;
    closesocket(socket->handle);
    delete socket;
}

std::vector<Address> Resolve(const std::string& host, std::uint16_t port, std::string* why)
{
    std::vector<Address> addresses;
    if (!Started())
    {
        if (why)
            *why = "Winsock cannot be started";
        return addresses;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // Its errors are Winsock's own codes.
    const int failed = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (failed != 0)
    {
        if (why)
            *why = SystemText(failed);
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
    for (const Address& address : Started() ? addresses : std::vector<Address>{})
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
    const auto fail = [why](int error)
    {
        if (why)
            *why = SystemText(error);
        return nullptr;
    };
    if (!Started())
        return fail(WSANOTINITIALISED);
    if (address.bytes.empty())
        return fail(WSAEINVAL);
    const SOCKET s = NewSocket(FamilyOf(address));
    if (s == INVALID_SOCKET)
        return fail(WSAGetLastError());
    SocketPtr socket(new Socket{s});
    // SO_REUSEADDR means something else on Windows (a second program could bind
    // a port in use), so it is not set.
    if (bind(s, AsSockaddr(address), static_cast<int>(address.bytes.size())) != 0 ||
        listen(s, backlog) != 0)
        return fail(WSAGetLastError());
    return socket;
}

std::uint16_t LocalPort(Socket* socket)
{
    sockaddr_storage s{};
    int size = sizeof s;
    if (!socket || getsockname(socket->handle, reinterpret_cast<sockaddr*>(&s), &size) != 0)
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
        if (WaitFor(listener->handle, Want::Read, deadline) != Io::Done)
            return nullptr;
        const SOCKET s = accept(listener->handle, nullptr, nullptr);
        if (s != INVALID_SOCKET)
        {
            // An accepted socket inherits the listener's non-blocking mode.
            SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
            NoDelay(s);
            return SocketPtr(new Socket{s});
        }
        // A client that gave up while it waited in the queue: take the next.
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK && error != WSAECONNRESET)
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
        const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
        const int n = send(socket->handle, p, chunk, 0);
        if (n > 0)
        {
            p += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        const int error = WSAGetLastError();
        if (n == SOCKET_ERROR && error != WSAEWOULDBLOCK)
            return IsGone(error) ? Io::Closed : Io::Failed;
        const Io waited = WaitFor(socket->handle, Want::Write, deadline);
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
        const int chunk = static_cast<int>(std::min<std::size_t>(size - got, 1 << 30));
        const int n = recv(socket->handle, p + got, chunk, 0);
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
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK)
        {
            result = IsGone(error) ? Io::Closed : Io::Failed;
            break;
        }
        result = WaitFor(socket->handle, Want::Read, deadline);
        if (result != Io::Done)
            break;
    }
    if (received)
        *received = got;
    return result;
}

} // namespace zv::net
