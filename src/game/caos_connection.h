// The client side of the running engine's shared-memory CAOS interface: one
// CAOS text at a time, synchronous, opening the engine's objects on demand.
#pragma once

#include <cstddef>
#include <wx/string.h>

namespace zv::ipc
{
struct Object;
}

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
    zv::ipc::Object* m_mutex = nullptr;
    zv::ipc::Object* m_requestEvent = nullptr;
    zv::ipc::Object* m_resultEvent = nullptr;
    zv::ipc::Object* m_mapping = nullptr;
    unsigned char* m_view = nullptr;
    unsigned char* m_data = nullptr;
    wxString m_gameName;
    bool m_connected = false;
    // The mapping's real size: the block's own fields are never trusted past it.
    std::size_t m_viewSize = 0;
};
