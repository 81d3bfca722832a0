// Sockets held in memory for the CPX fuzzer: what a peer sent is there in
// full and the peer has closed after it, so a read past it sees Closed at
// once; what is sent is kept for the harness to look at.
#pragma once

#include "platform/tcp_socket.h"

#include <string>

namespace fuzzsocket
{

zv::net::SocketPtr Open(std::string incoming);
// The bytes sent on the socket so far.
const std::string& Sent(zv::net::Socket* socket);
// The incoming bytes not yet received.
std::size_t Unread(zv::net::Socket* socket);

} // namespace fuzzsocket
