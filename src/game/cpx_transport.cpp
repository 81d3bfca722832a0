// The engine through a CPX server: one TCP connection per exchange. Opening
// finds the server's address; each exchange connects, reads the header the
// server sends once it holds the engine's mutex, and then sends the request
// and reads the reply on the same connection.
#include "game/engine_transport.h"

#include "platform/cpx.h"
#include "platform/shared_block.h"
#include "platform/tcp_socket.h"

namespace
{

namespace cpx = zv::cpx;
namespace net = zv::net;
using Kind = LinkFailure::Kind;

// What a failed step of the protocol means to the link.
LinkFailure FailureOf(const cpx::Outcome& outcome)
{
    const std::string claimed = std::to_string(outcome.claimed);
    switch (outcome.failure)
    {
    case cpx::Failure::None:
        break;
    case cpx::Failure::Refused:
        return {Kind::Refused, ""};
    case cpx::Failure::ConnectTimedOut:
        return {Kind::ConnectTimedOut, ""};
    case cpx::Failure::Unreachable:
        return {Kind::Unreachable, ""};
    case cpx::Failure::NoHeader:
        return {Kind::NoHeader, ""};
    case cpx::Failure::ClosedBeforeHeader:
        return {Kind::NoHeader, "closed the connection before its header"};
    case cpx::Failure::ClosedBeforeReply:
        return {Kind::BrokenReply, "the connection ended before the reply's header"};
    case cpx::Failure::ReplyTimedOut:
        return {Kind::ReplyTimedOut, ""};
    case cpx::Failure::NotABlock:
        return {Kind::BrokenReply, "its header lacks the engine's mark \"c2e@\""};
    case cpx::Failure::BeyondCapacity:
        return {Kind::BrokenReply,
                "it claims " + claimed + " data bytes, beyond the capacity announced"};
    case cpx::Failure::BeyondBound:
        return {Kind::BrokenReply, "it claims " + claimed + " data bytes, beyond the " +
                                       std::to_string(cpx::kMaxDataLength) + " a client takes"};
    case cpx::Failure::ShortReply:
        return {Kind::BrokenReply, "the connection ended after " +
                                       std::to_string(outcome.received) + " of its " + claimed +
                                       " data bytes"};
    }
    return {Kind::BrokenReply, ""};
}

class CpxTransport : public EngineTransport
{
  public:
    CpxTransport(cpx::Endpoint server, cpx::Timeouts timeouts)
        : m_server(std::move(server)), m_timeouts(timeouts)
    {
    }

    bool Open() override
    {
        m_failure = {};
        // Found afresh after every failure: a server that moved is followed.
        std::string why;
        m_addresses = net::Resolve(m_server.host, m_server.port, &why);
        if (m_addresses.empty())
            m_failure = {Kind::HostNotFound, why};
        return !m_addresses.empty();
    }

    void Close() override
    {
        // Closing after the header is allowed: the server gives the mutex back.
        m_connection.reset();
        m_addresses.clear();
        m_capacity = 0;
    }

    bool Begin(BlockState& state) override
    {
        m_failure = {};
        m_connection.reset();
        if (m_addresses.empty())
        {
            m_failure = {Kind::HostNotFound, ""};
            return false;
        }
        cpx::Header first;
        cpx::Outcome outcome;
        if (!cpx::BeginExchange(m_addresses, m_timeouts, m_connection, first, &outcome))
        {
            m_failure = FailureOf(outcome);
            return false;
        }
        m_capacity = first.capacity;
        state.capacity = first.capacity;
        state.magic = cpx::HasMagic(first);
        return true;
    }

    bool Finish(const std::string& request, std::string& replyText) override
    {
        m_failure = {};
        if (!m_connection || request.size() > m_capacity)
        {
            m_failure = {m_connection ? Kind::TooLong : Kind::Unreachable, ""};
            return false;
        }
        cpx::Header reply;
        std::string data;
        cpx::Outcome outcome;
        const bool received = cpx::FinishExchange(m_connection.get(), request, m_capacity,
                                                  m_timeouts, reply, data, &outcome);
        // The server closes after every reply; this side lets go at once too.
        m_connection.reset();
        if (!received)
        {
            m_failure = FailureOf(outcome);
            return false;
        }
        std::string_view text;
        const bool whole = zv::block::ReplyText(reinterpret_cast<const unsigned char*>(data.data()),
                                                data.size(), text);
        if (cpx::IsServerError(reply, data))
        {
            // Its words, as a tool of the community shows them: the text
            // after the prefix, up to the NUL.
            std::string_view words = whole ? text : std::string_view(data);
            words.remove_prefix(cpx::kServerErrorPrefix.size());
            m_failure = {Kind::ServerError, std::string(words)};
            return false;
        }
        if (!whole)
        {
            m_failure = {Kind::BrokenReply,
                         "no NUL in its " + std::to_string(data.size()) + " data bytes"};
            return false;
        }
        replyText.assign(text);
        return true;
    }

  private:
    cpx::Endpoint m_server;
    cpx::Timeouts m_timeouts;
    std::vector<net::Address> m_addresses;
    net::SocketPtr m_connection;  // open from Begin to Finish
    std::uint32_t m_capacity = 0; // as the server announced it for this exchange
};

} // namespace

std::unique_ptr<EngineTransport> MakeCpxTransport(const zv::cpx::Endpoint& server,
                                                  const zv::cpx::Timeouts& timeouts)
{
    return std::make_unique<CpxTransport>(server, timeouts);
}
