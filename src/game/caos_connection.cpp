#include "game/caos_connection.h"

#include "game/caos_texts.h"
#include "platform/shared_block.h"
#include "platform/text_bytes.h"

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
}

bool CaosConnection::Connect()
{
    if (m_connected)
        return true;
    if (m_gameName.empty())
    {
        wxLogMessage("Uoh, something wicked happened: No gamename");
        return false;
    }
    if (!m_transport->Open())
    {
        Disconnect();
        return false;
    }
    m_connected = true;
    return true;
}

void CaosConnection::Disconnect()
{
    m_transport->Close();
    m_connected = false;
}

bool CaosConnection::Execute(const wxString& text, wxString& reply)
{
    reply.clear();
    if (!m_connected && !Connect())
        return false;

    const std::string bytes = zv::ToBytes(text);
    BlockState state;
    if (!m_transport->Begin(state) || !block::FitsCapacity(bytes.size(), state.capacity) ||
        !state.magic)
    {
        Disconnect();
        return false;
    }
    std::string replyText;
    if (!m_transport->Finish(block::RequestBytes(bytes), replyText))
    {
        Disconnect();
        return false;
    }
    reply = zv::FromBytes(replyText);
    return true;
}

bool CaosConnection::IsWorldLoaded(wxString& worldName)
{
    const bool answered = Execute(zv::FromBytes(zv::caos::kWorldName), worldName);
    return answered && !worldName.empty() && !zv::AsciiEqualNoCase(worldName, "Startup");
}
