// The client side of the running engine's CAOS interface: one CAOS text at a
// time, synchronous, opening the way to the engine on demand. The way is the
// engine's shared memory, or a CPX server over TCP (EngineRoute); the rules
// are the same for both and are EngineLink's. This class adds what the window
// needs around them: texts as wxString, a watch on the exchange under way, and
// the log line that says why a CPX link failed.
#pragma once

#include "game/engine_link.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <wx/string.h>

class CaosConnection
{
  public:
    // Reaches the engine through its shared memory.
    explicit CaosConnection(const wxString& gameName);
    CaosConnection(const wxString& gameName, const EngineRoute& route);
    ~CaosConnection();
    CaosConnection(const CaosConnection&) = delete;
    CaosConnection& operator=(const CaosConnection&) = delete;

    // Opens the way to the engine (its four objects, or the CPX server's
    // address); true when connected.
    bool Connect();
    // Closes whatever is open. Safe in any state.
    void Disconnect();
    // Sends one CAOS text and waits for the engine's answer. True when the
    // engine answered (reply holds its text); false on any failure (reply empty,
    // connection closed).
    bool Execute(const wxString& text, wxString& reply);

    // True when a world other than the start-up world is loaded; worldName
    // receives the engine's reply in every case (empty after a failure).
    bool IsWorldLoaded(wxString& worldName);

    bool IsConnected() const { return m_link.IsConnected(); }

    // How long the exchange under way has waited for the engine; zero when none
    // is. Safe from any thread.
    std::chrono::milliseconds Waiting() const;
    // Whether the last exchange that ended got an answer. Safe from any thread.
    bool LastAnswered() const { return m_lastAnswered; }
    // From now on every request fails at once, without reaching the engine: the
    // client is going, and a left-behind operation must send nothing more.
    // Safe from any thread.
    void Retire() { m_retired = true; }

    // Why the last Connect or Execute failed (Kind::None after an answer).
    const LinkFailure& LastFailure() const { return m_link.LastFailure(); }
    // The same as one line: where the engine was looked for and what went wrong.
    std::string LastFailureText() const { return m_link.LastFailureText(); }

    // Takes route from the next request on; an open connection is closed.
    void UseRoute(const EngineRoute& route);
    const EngineRoute& Route() const { return m_link.Route(); }

  private:
    // One exchange: Execute's whole work, watched by its clock.
    bool Exchange(const wxString& text, wxString& reply);
    // After a failure: over CPX, a reason that is news is logged.
    bool Fail();

    wxString m_gameName;
    EngineLink m_link;
    FailureNotice m_notice;
    std::atomic<std::int64_t> m_waitingSince{0}; // steady clock, ns; 0: no exchange
    std::atomic<bool> m_lastAnswered{false};
    std::atomic<bool> m_retired{false};
};
