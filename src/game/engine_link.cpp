#include "game/engine_link.h"

#include "platform/shared_block.h"

namespace block = zv::block;

EngineLink::EngineLink(const std::string& gameName, const EngineRoute& route)
    : m_gameName(gameName), m_route(route), m_transport(MakeTransport(gameName, route))
{
}

EngineLink::~EngineLink()
{
    Disconnect();
}

void EngineLink::UseRoute(const EngineRoute& route)
{
    Disconnect();
    m_route = route;
    m_transport = MakeTransport(m_gameName, route);
    m_failure = {};
}

bool EngineLink::Connect()
{
    if (m_connected)
        return true;
    if (m_gameName.empty())
    {
        m_failure = {LinkFailure::Kind::NotRunning, ""};
        return false;
    }
    if (!m_transport->Open())
        return Fail(LinkFailure{LinkFailure::Kind::NotRunning, ""});
    m_connected = true;
    return true;
}

void EngineLink::Disconnect()
{
    m_transport->Close();
    m_connected = false;
}

bool EngineLink::Execute(const std::string& text, std::string& reply)
{
    using Kind = LinkFailure::Kind;
    reply.clear();
    if (!m_connected && !Connect())
        return false;

    BlockState state;
    if (!m_transport->Begin(state))
        return Fail(LinkFailure{Kind::NotRunning, ""});
    if (!state.magic)
        return Fail(LinkFailure{Kind::WrongMagic, ""});
    if (!block::FitsCapacity(text.size(), state.capacity))
    {
        const std::uint64_t room =
            state.capacity > block::kRequestOverhead ? state.capacity - block::kRequestOverhead : 0;
        return Fail(LinkFailure{Kind::TooLong, std::to_string(text.size()) + " bytes, room for " +
                                                   std::to_string(room)});
    }
    if (!m_transport->Finish(block::RequestBytes(text), reply))
    {
        reply.clear();
        return Fail(LinkFailure{Kind::NoAnswer, ""});
    }
    m_failure = {};
    return true;
}

bool EngineLink::Fail(LinkFailure failure)
{
    // What the transport knows beats what the link can guess from the step.
    if (m_transport->LastFailure().kind != LinkFailure::Kind::None)
        failure = m_transport->LastFailure();
    Disconnect();
    m_failure = failure;
    return false;
}

std::string EngineLink::LastFailureText() const
{
    return DescribeFailure(m_failure, m_route, m_gameName);
}
