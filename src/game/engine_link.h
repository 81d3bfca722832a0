// The connection's rules over a transport, in the engine's bytes: a link that
// opens on demand, sends a text in its request form when it fits the block,
// and closes on any failure with the reason kept. Plain C++, no wxWidgets:
// CaosConnection wraps it for the client, and the caos tool uses it alone.
#pragma once

#include "game/engine_transport.h"
#include "game/link_failure.h"
#include "platform/shared_block.h"

#include <memory>
#include <string>

// The game name that prefixes the engine's shared objects.
inline constexpr const char* kGameName = zv::block::kGameName;

class EngineLink
{
  public:
    EngineLink(const std::string& gameName, const EngineRoute& route);
    ~EngineLink();
    EngineLink(const EngineLink&) = delete;
    EngineLink& operator=(const EngineLink&) = delete;

    // Opens the way to the engine; true when connected. An empty game name
    // names no engine and fails at once.
    bool Connect();
    // Closes whatever is open. Safe in any state.
    void Disconnect();
    // Sends one text (bytes) and waits for the engine's reply text; connects
    // first when needed. False on any failure: reply empty, link closed.
    bool Execute(const std::string& text, std::string& reply);

    bool IsConnected() const { return m_connected; }
    // Why the last Connect or Execute failed (Kind::None after an answer).
    const LinkFailure& LastFailure() const { return m_failure; }
    // The same as one line: where the engine was looked for and what went wrong.
    std::string LastFailureText() const;

    // Takes route from the next request on; an open link is closed.
    void UseRoute(const EngineRoute& route);
    const EngineRoute& Route() const { return m_route; }

  private:
    // Closes the link and keeps why.
    bool Fail(LinkFailure failure);

    std::string m_gameName;
    EngineRoute m_route;
    std::unique_ptr<EngineTransport> m_transport;
    bool m_connected = false;
    LinkFailure m_failure;
};
