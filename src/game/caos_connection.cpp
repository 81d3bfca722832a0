#include "game/caos_connection.h"
#include "install/startup_world.h"

#include "game/caos_texts.h"
#include "platform/shared_block.h"
#include "platform/text_bytes.h"

#include <algorithm>
#include <wx/log.h>

namespace block = zv::block;

CaosConnection::CaosConnection(const wxString& gameName) : CaosConnection(gameName, EngineRoute{})
{
}

CaosConnection::CaosConnection(const wxString& gameName, const EngineRoute& route)
    : m_gameName(gameName), m_route(route), m_transport(MakeTransport(zv::ToBytes(gameName), route))
{
}

CaosConnection::~CaosConnection()
{
    Disconnect();
}

void CaosConnection::UseRoute(const EngineRoute& route)
{
    Disconnect();
    m_route = route;
    m_transport = MakeTransport(zv::ToBytes(m_gameName), route);
    m_failure = {};
    m_notice = {};
}

bool CaosConnection::Connect()
{
    if (m_connected)
        return true;
    if (m_gameName.empty())
    {
        wxLogMessage("Uoh, something wicked happened: No gamename");
        m_failure = {LinkFailure::Kind::NotRunning, ""};
        return false;
    }
    if (!m_transport->Open())
        return Fail(LinkFailure{LinkFailure::Kind::NotRunning, ""});
    m_connected = true;
    return true;
}

void CaosConnection::Disconnect()
{
    m_transport->Close();
    m_connected = false;
}

namespace
{

std::int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Marks the time an exchange has been under way, for a watcher on another thread.
class ExchangeClock
{
  public:
    ExchangeClock(std::atomic<std::int64_t>& since, std::atomic<bool>& answered)
        : m_since(since), m_answered(answered)
    {
        m_since = SteadyNow();
    }
    ~ExchangeClock()
    {
        m_answered = m_ok;
        m_since = 0;
    }
    bool Answered(bool ok)
    {
        m_ok = ok;
        return ok;
    }

  private:
    std::atomic<std::int64_t>& m_since;
    std::atomic<bool>& m_answered;
    bool m_ok = false;
};

} // namespace

std::chrono::milliseconds CaosConnection::Waiting() const
{
    const std::int64_t since = m_waitingSince;
    if (since == 0)
        return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::nanoseconds(std::max<std::int64_t>(0, SteadyNow() - since)));
}

bool CaosConnection::Execute(const wxString& text, wxString& reply)
{
    reply.clear();
    if (m_retired)
        return false;
    ExchangeClock clock(m_waitingSince, m_lastAnswered);
    return clock.Answered(Exchange(text, reply));
}

bool CaosConnection::Exchange(const wxString& text, wxString& reply)
{
    using Kind = LinkFailure::Kind;
    if (!m_connected && !Connect())
        return false;

    const std::string bytes = zv::ToBytes(text);
    BlockState state;
    if (!m_transport->Begin(state))
        return Fail(LinkFailure{Kind::NotRunning, ""});
    if (!state.magic)
        return Fail(LinkFailure{Kind::WrongMagic, ""});
    if (!block::FitsCapacity(bytes.size(), state.capacity))
    {
        const std::uint64_t room =
            state.capacity > block::kRequestOverhead ? state.capacity - block::kRequestOverhead : 0;
        return Fail(LinkFailure{Kind::TooLong, std::to_string(bytes.size()) + " bytes, room for " +
                                                   std::to_string(room)});
    }
    std::string replyText;
    if (!m_transport->Finish(block::RequestBytes(bytes), replyText))
        return Fail(LinkFailure{Kind::NoAnswer, ""});
    m_failure = {};
    m_notice.Answered();
    reply = zv::FromBytes(replyText);
    return true;
}

bool CaosConnection::Fail(LinkFailure failure)
{
    // What the transport knows beats what the connection can guess from the step.
    if (m_transport->LastFailure().kind != LinkFailure::Kind::None)
        failure = m_transport->LastFailure();
    Disconnect();
    m_failure = failure;
    // Over shared memory the window's status says all there is (the game runs
    // or it does not). A CPX server stands between: only its reason tells a
    // player whether the game, the server or the network is at fault. Once
    // per reason, or each poll would repeat it.
    if (m_route.kind == EngineRoute::Kind::Cpx && m_notice.IsNews(failure))
        wxLogMessage("%s", zv::FromBytes("Engine link: " + LastFailureText()));
    return false;
}

std::string CaosConnection::LastFailureText() const
{
    return DescribeFailure(m_failure, m_route, zv::ToBytes(m_gameName));
}

bool CaosConnection::IsWorldLoaded(wxString& worldName)
{
    const bool answered = Execute(zv::FromBytes(zv::caos::kWorldName), worldName);
    return answered && !worldName.empty() && !IsStartupWorld(worldName);
}
