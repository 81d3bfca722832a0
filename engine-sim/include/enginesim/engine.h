// The engine stand-in's centre: execute(request) -> reply over one world.
// The transport (Server) is a thin shell around it; tests use it in-process.
#pragma once

#include "enginesim/protocol.h"
#include "enginesim/scenario.h"
#include "enginesim/world.h"
#include "platform/shared_block.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace enginesim
{

class Server;

// The game's name: what gnam answers and, by default, the shared objects' prefix.
inline constexpr const char* kDefaultGameName = zv::block::kGameName;

class Engine
{
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one request: the script form installs a script ("OK"), the command form
    // runs CAOS (its output). Any error becomes an error reply: the message, a line
    // break and the text around the fault with "{@}" where it is. The world keeps
    // what ran before a run-time error. Safe to call from any thread.
    Reply Execute(const Request& request);
    // Runs a text in the command form.
    Reply Execute(const std::string& caos);

    // Replace the world with a scenario's; false with a message when it does not load.
    bool LoadScenarioText(const std::string& json, std::string& error);
    bool LoadScenarioFile(const std::string& path, std::string& error);
    // The transport settings of the scenario loaded last.
    ScenarioSettings LastSettings();

    // Faults asked for by control commands go to this server (may be null); gnam
    // answers its game name.
    void AttachServer(Server* server);
    // "zvsim quit" calls this (from the serving thread, before its reply goes
    // out); without one the command answers with an error.
    void SetQuitHandler(std::function<void()> onQuit);
    // A handler for Server::Start / ServeOne that runs requests here.
    Handler AsHandler();
    // Ends a text that runs without a command budget, and every later one, with an
    // error reply, so that a server can stop. For shutting down only.
    void Abort();

    // Runs f on the world under the engine's lock, for in-process control.
    template <typename F> auto WithWorld(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_world);
    }

    // The commands the interpreter knows, as a Markdown table.
    static std::string CommandTableMarkdown();

  private:
    class ControlImpl;
    friend class ControlImpl;
    bool LoadLocked(const std::string& json, std::string& error);

    std::mutex m_mutex;
    World m_world;
    ScenarioSettings m_settings;
    Server* m_server = nullptr;
    std::function<void()> m_onQuit;
    std::string m_gameName = kDefaultGameName;
    std::atomic<bool> m_abort{false};
    std::unique_ptr<ControlImpl> m_control;
};

// The largest scenario file the stand-in reads.
constexpr std::size_t kMostScenarioBytes = 16u << 20;

// The most of a request's or a reply's text that the log shows.
constexpr std::size_t kLogTextBytes = 4096;

// One exchange as lines a person can read: request form, length and text, then
// the reply's error flag and text. Bytes outside printable ASCII are escaped;
// a text longer than kLogTextBytes shows its start and its length.
std::string FormatExchange(const Request& request, const Reply& reply);
// Printable ASCII as it is; \n \t \r \\ \" and \xNN for every other byte.
std::string EscapeForLog(const std::string& bytes);

} // namespace enginesim
