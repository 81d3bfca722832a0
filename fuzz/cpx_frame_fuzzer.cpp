// Reads arbitrary bytes as what a CPX peer sends: a server's reply to the
// client, a client's request to the server, or an endpoint a player typed.
// The first byte picks which (and a capacity flag), the next four give the
// capacity. A reply is taken exactly when its header is a block's, its length
// is allowed and that many bytes came, and then it is those bytes; a refused
// length is never allocated (the fuzzer's malloc limit stands far below it).
#include "fuzz_check.h"
#include "memory_socket.h"
#include "platform/cpx.h"
#include "platform/little_endian.h"
#include "platform/shared_block.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace zv::cpx;

// Replies longer than this the client would take (up to kMaxDataLength) are
// not tried: each would allocate that much before its bytes arrive, and slow
// every run down without reaching anything new.
constexpr std::uint32_t kLargestTried = 1u << 20;

int ClientReply(std::uint32_t capacity, const std::string& incoming)
{
    if (incoming.size() >= kHeaderSize)
    {
        const std::uint32_t length = zv::ReadLE32(
            reinterpret_cast<const unsigned char*>(incoming.data()) + zv::block::kLengthOffset);
        if (length > kLargestTried && length <= capacity && length <= kMaxDataLength)
            return -1;
    }
    const std::string request = zv::block::RequestBytes("outv 1");
    zv::net::SocketPtr socket = fuzzsocket::Open(incoming);
    Header reply;
    std::string data = "stale";
    const bool taken = FinishExchange(socket.get(), request, capacity, Timeouts(), reply, data);

    std::string sent(4, '\0');
    zv::WriteLE32(reinterpret_cast<unsigned char*>(&sent[0]),
                  static_cast<std::uint32_t>(request.size()));
    FUZZ_CHECK(fuzzsocket::Sent(socket.get()) == sent + request);

    bool expected = incoming.size() >= kHeaderSize;
    Header header;
    if (expected)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(incoming.data());
        header = ReadHeader(b);
        unsigned char again[kHeaderSize];
        WriteHeader(header, again);
        FUZZ_CHECK(std::memcmp(again, b, kHeaderSize) == 0);
        expected = HasMagic(header) && header.length <= capacity &&
                   header.length <= kMaxDataLength &&
                   incoming.size() - kHeaderSize >= header.length;
    }
    FUZZ_CHECK(taken == expected);
    if (!taken)
    {
        FUZZ_CHECK(data.empty());
        return 0;
    }
    FUZZ_CHECK(reply.length == header.length && reply.result == header.result &&
               reply.capacity == header.capacity && reply.pid == header.pid);
    FUZZ_CHECK(data == incoming.substr(kHeaderSize, header.length));
    FUZZ_CHECK(fuzzsocket::Unread(socket.get()) == incoming.size() - kHeaderSize - header.length);
    if (IsServerError(reply, data))
        FUZZ_CHECK(reply.result != 0 &&
                   data.compare(0, kServerErrorPrefix.size(), kServerErrorPrefix) == 0);
    return 0;
}

void ServerRequest(std::uint32_t capacity, const std::string& incoming)
{
    zv::net::SocketPtr socket = fuzzsocket::Open(incoming);
    std::string request = "stale";
    std::uint32_t length = 0;
    Patience patience;
    patience.deadline = zv::net::After(60000);
    const RequestIn in = ReceiveRequest(socket.get(), capacity, request, length, patience);
    if (incoming.size() < 4)
    {
        FUZZ_CHECK(in == RequestIn::Failed);
        return;
    }
    const std::uint32_t stated =
        zv::ReadLE32(reinterpret_cast<const unsigned char*>(incoming.data()));
    FUZZ_CHECK(length == stated);
    const bool whole = incoming.size() - 4 >= stated;
    if (stated > capacity)
        // Refused on its length word alone: nothing of it is read or kept.
        FUZZ_CHECK(in == RequestIn::TooLong && request.empty() &&
                   fuzzsocket::Unread(socket.get()) == incoming.size() - 4);
    else if (!whole)
        FUZZ_CHECK(in == RequestIn::Failed);
    else
    {
        FUZZ_CHECK(in == RequestIn::Received);
        FUZZ_CHECK(request == incoming.substr(4, stated));
        FUZZ_CHECK(fuzzsocket::Unread(socket.get()) == incoming.size() - 4 - stated);
    }

    // The answer goes out as one header and its data.
    const std::string error = ServerErrorData(incoming.substr(4, 64));
    const Header header = ServerErrorHeader(error.size(), capacity);
    FUZZ_CHECK(IsServerError(header, error));
    FUZZ_CHECK(SendBlock(socket.get(), header, reinterpret_cast<const unsigned char*>(error.data()),
                         error.size(), patience) == zv::net::Io::Done);
    const std::string& sent = fuzzsocket::Sent(socket.get());
    FUZZ_CHECK(sent.size() == kHeaderSize + error.size() && sent.substr(kHeaderSize) == error);
    const Header back = ReadHeader(reinterpret_cast<const unsigned char*>(sent.data()));
    FUZZ_CHECK(HasMagic(back) && back.length == error.size() && back.capacity == capacity);
    WaitForClientToGo(socket.get(), patience);
}

void TypedEndpoint(bool portZeroAllowed, const std::string& text)
{
    zv::cpx::Endpoint endpoint;
    endpoint.host = "unchanged";
    if (!ParseEndpoint(text, endpoint, portZeroAllowed))
    {
        FUZZ_CHECK(endpoint.host == "unchanged");
        return;
    }
    FUZZ_CHECK(endpoint.port != 0 || portZeroAllowed);
    FUZZ_CHECK(!endpoint.host.empty());
    // What is shown reads back as the same endpoint.
    zv::cpx::Endpoint again;
    FUZZ_CHECK(ParseEndpoint(FormatEndpoint(endpoint), again, portZeroAllowed));
    FUZZ_CHECK(again.host == endpoint.host && again.port == endpoint.port);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const std::uint32_t word = zv::ReadLE32(data + 1);
    const std::string rest(reinterpret_cast<const char*>(data + 5), size - 5);
    switch (data[0] % 3)
    {
    case 0:
        // Now and then a capacity beyond the client's own bound.
        return ClientReply((data[0] & 0x80) ? word : word & 0xFFFFF, rest);
    case 1:
        ServerRequest(word & 0xFFFF, rest);
        return 0;
    default:
        TypedEndpoint(data[0] & 0x80, rest);
        return 0;
    }
}
