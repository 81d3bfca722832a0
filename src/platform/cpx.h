// CPX, the community's CAOS proxy protocol: the engine's shared-block exchange
// carried over TCP, one connection per request. A server beside the engine
// takes the engine's mutex for the connection and sends the block's first 24
// bytes (the header); the client sends a little-endian 32-bit length and the
// request bytes (the same bytes the block would get, NUL included); the server
// runs the request, sends the reply's header and as many data bytes as its
// length field says, and closes. A server's own failure looks like an engine
// error whose text starts with "caosprox: " (the faked header comes twice when
// nothing was sent yet). Both ends' framing, once, for the client, the engine
// stand-in and the tests. Plain C++, no wxWidgets.
#pragma once

#include "platform/shared_block.h"
#include "platform/tcp_socket.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv::cpx
{

constexpr std::uint16_t kDefaultPort = 19960;
inline constexpr char kDefaultHost[] = "127.0.0.1";

// What a server's own failures start with, so that they read as its and not the engine's.
constexpr std::string_view kServerErrorPrefix{"caosprox: "};

// The most reply data a client takes in, whatever capacity a server
// announces: a length field is believed only this far (and only as far as the
// announced capacity), so a hostile or broken peer cannot make the client
// reserve gigabytes. Far above any reply the client's own texts bring back.
constexpr std::uint32_t kMaxDataLength = 64u << 20;

// How long a client waits at most. Each is a bound a slow engine still meets,
// so that only a server that has stopped answering ends an exchange this way.
struct Timeouts
{
    // The TCP connection. On the same machine, to a virtual machine or across
    // a network it takes milliseconds; a port where nothing listens is refused
    // at once. Kept short: the window's poll asks twice every 2.5 seconds, and
    // a host that is down costs this much each time.
    int connectMs = 1000;
    // The server's first header. The server takes the engine's mutex for us
    // first: this is the counterpart of the half second a shared-memory client
    // waits for the mutex, with room for a server that must find the engine.
    int headerMs = 2000;
    // Sending the request and receiving the whole reply: the engine runs the
    // text in its own time (a large script installation, a world loading).
    int replyMs = 30000;
};

// The block's header as it travels: its first 24 bytes, fields little-endian.
struct Header
{
    std::array<unsigned char, 4> magic{};
    std::uint32_t pid = 0;
    std::uint32_t result = 0;   // the engine's error flag: 1 for an error text
    std::uint32_t length = 0;   // after a reply: data bytes that follow, NUL included
    std::uint32_t capacity = 0; // the data area's size
    std::uint32_t reserved = 0;
};

constexpr std::size_t kHeaderSize = block::kHeaderSize;

Header ReadHeader(const unsigned char* bytes);
void WriteHeader(const Header& header, unsigned char* bytes);
bool HasMagic(const Header& header);

// Where a server listens.
struct Endpoint
{
    std::string host = kDefaultHost;
    std::uint16_t port = kDefaultPort;
};

// Reads "PORT", "HOST:PORT" or "[IPV6-ADDRESS]:PORT". The port is 1 to 65535,
// or 0 too when portZeroAllowed (a listener that lets the system pick).
bool ParseEndpoint(std::string_view text, Endpoint& endpoint, bool portZeroAllowed = false);
// "HOST:PORT", an IPv6 address in brackets.
std::string FormatEndpoint(const Endpoint& endpoint);

// --- client ----------------------------------------------------------------

// Why a client's exchange ended without a reply.
enum class Failure
{
    None,
    Refused,            // nothing listens at the server's address
    ConnectTimedOut,    // no connection before the connect time-out
    Unreachable,        // no connection for another reason (no route, no address)
    NoHeader,           // connected, but no whole first header before its time-out
    ClosedBeforeHeader, // the server ended the connection before its first header was whole
    ClosedBeforeReply,  // it ended the connection before the reply's header was whole
    ReplyTimedOut,      // the request or the whole reply did not get through in time
    NotABlock,          // the reply's header lacks the engine's magic
    BeyondCapacity,     // the reply claims more data than the capacity announced
    BeyondBound,        // the reply claims more data than kMaxDataLength
    ShortReply          // the connection ended before the reply's data did
};

// A failure and the figures that tell it: the data length a reply claimed, and
// how many of those bytes came before it failed.
struct Outcome
{
    Failure failure = Failure::None;
    std::uint32_t claimed = 0;
    std::size_t received = 0;
};

// Connects and reads the server's first header: the engine's block as it is
// now. False when no server accepts or no whole header comes in time; why (if
// given) says which.
bool BeginExchange(const std::vector<net::Address>& server, const Timeouts& timeouts,
                   net::SocketPtr& connection, Header& first, Outcome* why = nullptr);

// Sends one request (its bytes, NUL included) and receives the reply: its
// header and exactly header.length data bytes. False when the reply header is
// not a block's, when its length is beyond capacity (the one the server
// announced) or kMaxDataLength, and when the reply stops short or comes late;
// why (if given) says which, and data is then empty. The data's buffer grows
// as bytes arrive, never ahead of them by more than a piece of kReceivePiece:
// a length that is only claimed costs nothing.
bool FinishExchange(net::Socket* connection, std::string_view request, std::uint32_t capacity,
                    const Timeouts& timeouts, Header& reply, std::string& data,
                    Outcome* why = nullptr);

// The most reply data the client asks the system for at once.
constexpr std::size_t kReceivePiece = 64u << 10;

// True when the reply is the server's own failure (no engine, the engine ended
// during the request, a request it could not take), not the engine's answer.
bool IsServerError(const Header& reply, std::string_view data);

// --- server ----------------------------------------------------------------

// How long a server waits for a client, and a flag that ends the wait early.
struct Patience
{
    net::Deadline deadline;
    const std::atomic<bool>* stop = nullptr;
};

// Sends a header and then size data bytes, in one piece.
net::Io SendBlock(net::Socket* connection, const Header& header, const unsigned char* data,
                  std::size_t size, const Patience& patience);

enum class RequestIn
{
    Received, // the request's length bytes are in request
    TooLong,  // its length word is beyond capacity; none of its bytes were read
    Failed    // the client went, broke off or kept silent
};

// Receives a request's length word and then, when it is at most capacity, its
// bytes into request, which grows as they arrive: a length that is only
// claimed costs nothing. A length beyond capacity is left for the caller to
// answer at once; what the client still sends is its to drop (WaitForClientToGo).
RequestIn ReceiveRequest(net::Socket* connection, std::size_t capacity, std::string& request,
                         std::uint32_t& length, const Patience& patience);

// A length word read as the signed number a server of the game's platform sees:
// from 2^31 on it is negative.
inline bool IsNegativeLength(std::uint32_t length)
{
    return length >= 0x80000000u;
}

// Waits until the client closes the connection (or the patience ends),
// dropping whatever it sends.
void WaitForClientToGo(net::Socket* connection, const Patience& patience);

// A server failure told as an engine error: "caosprox: " + what, NUL included.
std::string ServerErrorData(std::string_view what);
// The faked header that goes with it: the magic, the error flag, the data's
// length and the given capacity; no process id.
Header ServerErrorHeader(std::size_t dataLength, std::uint32_t capacity);

} // namespace zv::cpx
