// CPX beside the shared block: a TCP server that reads each connection's
// request on a thread of its own and passes the requests one at a time through
// the engine's own mutex and block, as a proxy beside the game does; the
// engine, in this process, answers each on its connection's thread as its
// serve thread would. Every fault of the block therefore reaches CPX clients too; the CPX faults of
// Faults (close after the header, close half-way, never answer, a claimed
// reply length) are this server's own. Failures of its own are told the
// protocol's way: as an engine error whose text starts with "caosprox: ".
#pragma once

#include "enginesim/faults.h"
#include "platform/cpx.h"
#include "platform/engine_ipc.h"
#include "platform/tcp_socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace enginesim
{

class Server;

class CpxServer
{
  public:
    // Serves the engine whose objects are named after block's game name; its
    // faults are read from block at every connection.
    explicit CpxServer(Server& block);
    ~CpxServer();
    CpxServer(const CpxServer&) = delete;
    CpxServer& operator=(const CpxServer&) = delete;

    // Listens on endpoint (port 0: a free port the system picks). False when
    // the host cannot be resolved or the port cannot be had; why (if given)
    // then holds the system's reason.
    bool Listen(const zv::cpx::Endpoint& endpoint, std::string* why = nullptr);
    // The port it listens on.
    std::uint16_t port() const { return m_port; }

    // Serves in a background thread until Stop().
    void Start();
    void Stop();

    // Called with each failure this server tells a client, for the log.
    std::function<void(const std::string&)> onRefusal;

    // How long a client may take from the first header to the end of its
    // request; a client still there then is refused and let go. Read at
    // every connection.
    std::atomic<int> clientPatienceMs{10000};

    // The reply to "cpx-ver\n".
    static const char kVersion[];

    // Connections served at once; more wait in the listen queue, as deep.
    static constexpr std::size_t kMostConnections = 64;

  private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void Serve(zv::net::Socket* connection);
    bool OpenEngine();
    void CloseEngine();
    // Waits for the engine's mutex until it is had or Stop() is called.
    bool TakeMutex();
    // Tells the client a failure of this server; headerSent: the first header
    // went already. What the client still sends is dropped until it goes or
    // until its request's time is up (until: that time, or none for a fresh one).
    void Refuse(zv::net::Socket* connection, const std::string& what, bool headerSent,
                const zv::cpx::Patience* until = nullptr);
    zv::cpx::Patience Patience(int ms) const;

    Server& m_block;
    zv::net::SocketPtr m_listener;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    // The engine's mutex and block as a client holds them, opened at the first
    // connection that finds them and kept until Stop().
    std::mutex m_engineLock;
    zv::ipc::ObjectPtr m_mutex;
    zv::ipc::ObjectPtr m_mapping;
    zv::ipc::ViewPtr m_view;
    std::size_t m_viewSize = 0;
};

} // namespace enginesim
