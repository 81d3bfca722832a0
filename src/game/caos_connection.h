// The client side of the running engine's shared-memory CAOS interface: one
// CAOS text at a time, synchronous, opening the engine's objects on demand.
#pragma once

#include "platform/engine_ipc.h"

#include <cstddef>
#include <wx/string.h>

class CaosConnection
{
  public:
    explicit CaosConnection(const wxString& gameName);
    ~CaosConnection();
    CaosConnection(const CaosConnection&) = delete;
    CaosConnection& operator=(const CaosConnection&) = delete;

    // Opens the engine's four objects and maps the block; true when connected.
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

    bool IsConnected() const { return m_connected; }

  private:
    // Handles and view close themselves; Disconnect lets them go in the
    // engine's order (view, mapping, result event, request event, mutex).
    zv::ipc::ObjectPtr m_mutex;
    zv::ipc::ObjectPtr m_requestEvent;
    zv::ipc::ObjectPtr m_resultEvent;
    zv::ipc::ObjectPtr m_mapping;
    zv::ipc::ViewPtr m_view;
    unsigned char* m_data = nullptr;
    wxString m_gameName;
    bool m_connected = false;
    // The mapping's real size: the block's own fields are never trusted past it.
    std::size_t m_viewSize = 0;
};
