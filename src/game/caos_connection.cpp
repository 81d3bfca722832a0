#include "game/caos_connection.h"
#include "install/startup_world.h"

#include "game/caos_texts.h"
#include "platform/text_bytes.h"

#include <algorithm>
#include <wx/log.h>

CaosConnection::CaosConnection(const wxString& gameName) : CaosConnection(gameName, EngineRoute{})
{
}

CaosConnection::CaosConnection(const wxString& gameName, const EngineRoute& route)
    : m_gameName(gameName), m_link(zv::ToBytes(gameName), route)
{
}

CaosConnection::~CaosConnection() = default;

void CaosConnection::UseRoute(const EngineRoute& route)
{
    m_link.UseRoute(route);
    m_notice = {};
}

bool CaosConnection::Connect()
{
    if (m_link.Connect())
        return true;
    if (m_gameName.empty())
    {
        wxLogMessage("Uoh, something wicked happened: No gamename");
        return false;
    }
    return Fail();
}

void CaosConnection::Disconnect()
{
    m_link.Disconnect();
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
    if (!m_link.IsConnected() && !Connect())
        return false;
    std::string replyText;
    if (!m_link.Execute(zv::ToBytes(text), replyText))
        return Fail();
    m_notice.Answered();
    reply = zv::FromBytes(replyText);
    return true;
}

bool CaosConnection::Fail()
{
    // Over shared memory the window's status says all there is (the game runs
    // or it does not). A CPX server stands between: only its reason tells a
    // player whether the game, the server or the network is at fault. Once
    // per reason, or each poll would repeat it.
    if (Route().kind == EngineRoute::Kind::Cpx && m_notice.IsNews(LastFailure()))
        wxLogMessage("%s", zv::FromBytes("Engine link: " + LastFailureText()));
    return false;
}

bool CaosConnection::IsWorldLoaded(wxString& worldName)
{
    const bool answered = Execute(zv::FromBytes(zv::caos::kWorldName), worldName);
    return answered && !worldName.empty() && !IsStartupWorld(worldName);
}
