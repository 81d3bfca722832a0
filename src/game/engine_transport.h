// How a CaosConnection reaches the engine: through the engine's shared block
// on this machine, or through a CPX server over TCP (a game under Wine or in a
// virtual machine). The connection's rules (request forms, capacity, a
// failure closes the link) are the connection's own; a transport only carries
// an exchange. Plain C++, no wxWidgets.
#pragma once

#include "game/link_failure.h"
#include "platform/cpx.h"

#include <cstdint>
#include <memory>
#include <string>

// Which way to the engine, and where.
struct EngineRoute
{
    enum class Kind
    {
        SharedMemory,
        Cpx
    };
    Kind kind = Kind::SharedMemory;
    zv::cpx::Endpoint server;   // CPX only
    zv::cpx::Timeouts timeouts; // CPX only
};

// The block's header as an exchange finds it, before its request goes.
struct BlockState
{
    bool magic = false;         // the header starts with the engine's magic
    std::uint64_t capacity = 0; // room for a request, as far as this transport can carry it
};

class EngineTransport
{
  public:
    virtual ~EngineTransport() = default;

    // Why the last Open, Begin or Finish failed, as far as this transport can
    // tell; Kind::None when it cannot, and the connection then says what it knows.
    const LinkFailure& LastFailure() const { return m_failure; }

    // Makes the engine reachable: its shared objects opened, or the server's
    // address found. True when it is.
    virtual bool Open() = 0;
    // Lets go of everything. Safe in any state.
    virtual void Close() = 0;
    // Begins one exchange and reports the header as the engine shows it now.
    // False when the engine cannot be reached; nothing has been sent then.
    virtual bool Begin(BlockState& state) = 0;
    // Sends a request (a request form's bytes, NUL included) that fits the
    // capacity Begin reported and waits for the reply text (its bytes before
    // the first NUL). False on any failure.
    virtual bool Finish(const std::string& request, std::string& replyText) = 0;

  protected:
    LinkFailure m_failure;
};

// A transport for gameName's engine along route; not yet open.
std::unique_ptr<EngineTransport> MakeTransport(const std::string& gameName,
                                               const EngineRoute& route);
// The engine's shared objects named after gameName.
std::unique_ptr<EngineTransport> MakeSharedMemoryTransport(const std::string& gameName);
// A CPX server at server; the server picks the engine, so no game name is needed.
std::unique_ptr<EngineTransport> MakeCpxTransport(const zv::cpx::Endpoint& server,
                                                  const zv::cpx::Timeouts& timeouts);
