#include "platform/cpx.h"

#include "platform/little_endian.h"
#include "platform/shared_block.h"

#include <algorithm>
#include <cstring>

namespace zv::cpx
{

namespace block = zv::block;

Header ReadHeader(const unsigned char* b)
{
    Header h;
    std::memcpy(h.magic.data(), b + block::kMagicOffset, h.magic.size());
    h.pid = ReadLE32(b + block::kPidOffset);
    h.result = ReadLE32(b + block::kResultOffset);
    h.length = ReadLE32(b + block::kLengthOffset);
    h.capacity = ReadLE32(b + block::kCapacityOffset);
    h.reserved = ReadLE32(b + block::kReservedOffset);
    return h;
}

void WriteHeader(const Header& h, unsigned char* b)
{
    std::memcpy(b + block::kMagicOffset, h.magic.data(), h.magic.size());
    WriteLE32(b + block::kPidOffset, h.pid);
    WriteLE32(b + block::kResultOffset, h.result);
    WriteLE32(b + block::kLengthOffset, h.length);
    WriteLE32(b + block::kCapacityOffset, h.capacity);
    WriteLE32(b + block::kReservedOffset, h.reserved);
}

bool HasMagic(const Header& h)
{
    return std::memcmp(h.magic.data(), block::kMagic, block::kMagicSize) == 0;
}

bool ParseEndpoint(std::string_view text, Endpoint& endpoint, bool portZeroAllowed)
{
    Endpoint parsed;
    std::string_view port = text;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos)
    {
        std::string_view host = text.substr(0, colon);
        port = text.substr(colon + 1);
        // An IPv6 address has colons of its own: it comes in brackets.
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        else if (host.find(':') != std::string_view::npos)
            return false;
        if (host.empty() || host.find_first_of(" \t[]") != std::string_view::npos)
            return false;
        parsed.host.assign(host);
    }
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const unsigned long number = std::stoul(std::string(port));
    if (number > 65535 || (number == 0 && !portZeroAllowed))
        return false;
    parsed.port = static_cast<std::uint16_t>(number);
    endpoint = parsed;
    return true;
}

std::string FormatEndpoint(const Endpoint& endpoint)
{
    const bool v6 = endpoint.host.find(':') != std::string::npos;
    return (v6 ? "[" + endpoint.host + "]" : endpoint.host) + ":" + std::to_string(endpoint.port);
}

// --- client ----------------------------------------------------------------

namespace
{

bool Fail(Outcome* why, Failure failure, std::uint32_t claimed = 0, std::size_t received = 0)
{
    if (why)
        *why = Outcome{failure, claimed, received};
    return false;
}

} // namespace

bool BeginExchange(const std::vector<net::Address>& server, const Timeouts& timeouts,
                   net::SocketPtr& connection, Header& first, Outcome* why)
{
    net::ConnectFailure refusal = net::ConnectFailure::Unreachable;
    connection = net::Connect(server, net::After(timeouts.connectMs), &refusal);
    if (!connection)
        return Fail(why, refusal == net::ConnectFailure::Refused    ? Failure::Refused
                         : refusal == net::ConnectFailure::TimedOut ? Failure::ConnectTimedOut
                                                                    : Failure::Unreachable);
    unsigned char bytes[kHeaderSize];
    std::size_t got = 0;
    const net::Io io =
        net::ReceiveAll(connection.get(), bytes, sizeof bytes, net::After(timeouts.headerMs), &got);
    if (io != net::Io::Done)
    {
        connection.reset();
        return Fail(why, io == net::Io::TimedOut ? Failure::NoHeader : Failure::ClosedBeforeHeader,
                    0, got);
    }
    first = ReadHeader(bytes);
    if (why)
        *why = Outcome{};
    return true;
}

bool FinishExchange(net::Socket* connection, std::string_view request, std::uint32_t capacity,
                    const Timeouts& timeouts, Header& reply, std::string& data, Outcome* why)
{
    data.clear();
    if (request.size() > 0xFFFFFFFFu)
        return Fail(why, Failure::ClosedBeforeReply);
    const net::Deadline deadline = net::After(timeouts.replyMs);
    std::string out(4, '\0');
    WriteLE32(reinterpret_cast<unsigned char*>(&out[0]),
              static_cast<std::uint32_t>(request.size()));
    out.append(request);
    const net::Io sent = net::SendAll(connection, out.data(), out.size(), deadline);
    if (sent != net::Io::Done)
        return Fail(why, sent == net::Io::TimedOut ? Failure::ReplyTimedOut
                                                   : Failure::ClosedBeforeReply);

    unsigned char bytes[kHeaderSize];
    const net::Io header = net::ReceiveAll(connection, bytes, sizeof bytes, deadline);
    if (header != net::Io::Done)
        return Fail(why, header == net::Io::TimedOut ? Failure::ReplyTimedOut
                                                     : Failure::ClosedBeforeReply);
    reply = ReadHeader(bytes);
    if (!HasMagic(reply))
        return Fail(why, Failure::NotABlock, reply.length);
    if (reply.length > kMaxDataLength)
        return Fail(why, Failure::BeyondBound, reply.length);
    if (reply.length > capacity)
        return Fail(why, Failure::BeyondCapacity, reply.length);

    // The claim is only a claim until the bytes are here: a server that
    // announces megabytes and then sends a few, or nothing, must not make the
    // client hold megabytes while it waits.
    std::string piece(std::min<std::size_t>(reply.length, kReceivePiece), '\0');
    data.reserve(piece.size());
    while (data.size() < reply.length)
    {
        const std::size_t want = std::min<std::size_t>(reply.length - data.size(), piece.size());
        std::size_t got = 0;
        const net::Io io = net::ReceiveAll(connection, &piece[0], want, deadline, &got);
        data.append(piece, 0, got);
        if (io != net::Io::Done)
        {
            const std::size_t received = data.size();
            data.clear();
            return Fail(why, io == net::Io::TimedOut ? Failure::ReplyTimedOut : Failure::ShortReply,
                        reply.length, received);
        }
    }
    if (why)
        *why = Outcome{};
    return true;
}

bool IsServerError(const Header& reply, std::string_view data)
{
    return reply.result != 0 && data.substr(0, kServerErrorPrefix.size()) == kServerErrorPrefix;
}

// --- server ----------------------------------------------------------------

namespace
{

// A wait in short slices, so that a stop flag is seen while a client is slow.
constexpr auto kSlice = std::chrono::milliseconds(100);

template <typename Step> net::Io InSlices(const Patience& patience, Step step)
{
    for (;;)
    {
        const net::Deadline slice = std::min(patience.deadline, net::Clock::now() + kSlice);
        const net::Io io = step(slice);
        if (io != net::Io::TimedOut || net::Clock::now() >= patience.deadline ||
            (patience.stop && *patience.stop))
            return io;
    }
}

net::Io Receive(net::Socket* connection, unsigned char* data, std::size_t size,
                const Patience& patience)
{
    std::size_t done = 0;
    return InSlices(patience,
                    [&](net::Deadline slice)
                    {
                        std::size_t got = 0;
                        const net::Io io =
                            net::ReceiveAll(connection, data + done, size - done, slice, &got);
                        done += got;
                        return io;
                    });
}

} // namespace

net::Io SendBlock(net::Socket* connection, const Header& header, const unsigned char* data,
                  std::size_t size, const Patience& patience)
{
    std::string out(kHeaderSize, '\0');
    WriteHeader(header, reinterpret_cast<unsigned char*>(&out[0]));
    out.append(reinterpret_cast<const char*>(data), size);
    // A client that reads nothing fills its buffers; the send then waits, within the patience.
    return net::SendAll(connection, out.data(), out.size(), patience.deadline);
}

RequestIn ReceiveRequest(net::Socket* connection, std::size_t capacity, std::string& request,
                         std::uint32_t& length, const Patience& patience)
{
    request.clear();
    unsigned char word[4];
    if (Receive(connection, word, sizeof word, patience) != net::Io::Done)
        return RequestIn::Failed;
    length = ReadLE32(word);
    if (length > capacity)
        return RequestIn::TooLong;
    unsigned char piece[16384];
    while (request.size() < length)
    {
        const std::size_t n = std::min<std::size_t>(length - request.size(), sizeof piece);
        if (Receive(connection, piece, n, patience) != net::Io::Done)
            return RequestIn::Failed;
        request.append(reinterpret_cast<const char*>(piece), n);
    }
    return RequestIn::Received;
}

void WaitForClientToGo(net::Socket* connection, const Patience& patience)
{
    unsigned char sink[512];
    for (;;)
    {
        std::size_t got = 0;
        const net::Deadline slice = std::min(patience.deadline, net::Clock::now() + kSlice);
        const net::Io io = net::ReceiveAll(connection, sink, sizeof sink, slice, &got);
        if (io == net::Io::Closed || io == net::Io::Failed)
            return;
        if (net::Clock::now() >= patience.deadline || (patience.stop && *patience.stop))
            return;
    }
}

std::string ServerErrorData(std::string_view what)
{
    std::string data(kServerErrorPrefix);
    data.append(what);
    data.push_back('\0');
    return data;
}

Header ServerErrorHeader(std::size_t dataLength, std::uint32_t capacity)
{
    Header h;
    std::memcpy(h.magic.data(), block::kMagic, block::kMagicSize);
    h.result = 1;
    h.length = static_cast<std::uint32_t>(dataLength);
    h.capacity = capacity;
    return h;
}

} // namespace zv::cpx
