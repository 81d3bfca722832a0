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

class CpxTransport : public EngineTransport
{
  public:
    CpxTransport(cpx::Endpoint server, cpx::Timeouts timeouts)
        : m_server(std::move(server)), m_timeouts(timeouts)
    {
    }

    bool Open() override
    {
        // Found afresh after every failure: a server that moved is followed.
        m_addresses = net::Resolve(m_server.host, m_server.port);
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
        m_connection.reset();
        cpx::Header first;
        if (m_addresses.empty() ||
            !cpx::BeginExchange(m_addresses, m_timeouts, m_connection, first))
            return false;
        m_capacity = first.capacity;
        state.capacity = first.capacity;
        state.magic = cpx::HasMagic(first);
        return true;
    }

    bool Finish(const std::string& request, std::string& replyText) override
    {
        if (!m_connection || request.size() > m_capacity)
            return false;
        cpx::Header reply;
        std::string data;
        const bool received =
            cpx::FinishExchange(m_connection.get(), request, m_capacity, m_timeouts, reply, data);
        // The server closes after every reply; this side lets go at once too.
        m_connection.reset();
        if (!received || cpx::IsServerError(reply, data))
            return false;
        std::string_view text;
        if (!zv::block::ReplyText(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                  text))
            return false;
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
