#include "enginesim/engine.h"

#include "caos.h"
#include "enginesim/server.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace enginesim
{

class Engine::ControlImpl : public Control
{
  public:
    explicit ControlImpl(Engine& e) : m_engine(e) {}

    // Called from inside Execute, so the engine's lock is already held.
    bool LoadScenarioFile(const std::string& path, std::string& error) override
    {
        std::string text;
        if (!ReadFile(path, text, error))
            return false;
        return m_engine.LoadLocked(text, error);
    }
    bool LoadScenarioText(const std::string& json, std::string& error) override
    {
        return m_engine.LoadLocked(json, error);
    }
    bool SetFault(const std::string& name, std::int32_t value, std::string& error) override
    {
        Server* s = m_engine.m_server;
        if (!s)
        {
            error = "no transport to set faults on";
            return false;
        }
        Faults& f = s->faults();
        if (name == "delay")
            f.replyDelayMs = value;
        else if (name == "nonul")
            f.replyWithoutNul = value != 0;
        else if (name == "exit")
            f.exitWhileWaiting = value != 0;
        else if (name == "cpxheader")
            f.cpxCloseAfterHeader = value != 0;
        else if (name == "cpxhalf")
            f.cpxCloseHalfway = value != 0;
        else if (name == "cpxmute")
            f.cpxNeverAnswer = value != 0;
        else if (name == "cpxlength")
            f.cpxClaimedLength = static_cast<std::uint32_t>(value);
        else if (name == "magic")
        {
            f.wrongMagic = value != 0;
            s->RewriteHeader();
        }
        else if (name == "capacity")
        {
            f.claimedCapacity = static_cast<std::uint32_t>(value);
            s->RewriteHeader();
        }
        else if (name == "hold")
        {
            if (!s->HoldMutexSoon(value))
            {
                error = "the mutex is already being held";
                return false;
            }
        }
        else
        {
            error = "unknown fault \"" + name +
                    "\" (delay hold magic capacity nonul exit cpxheader cpxhalf cpxmute cpxlength)";
            return false;
        }
        return true;
    }

    bool Quit() override
    {
        if (!m_engine.m_onQuit)
            return false;
        m_engine.m_onQuit();
        return true;
    }

    // A scenario file: a regular file of at most kMostScenarioBytes. Anything
    // else (a device that never ends, a pipe that never opens) is refused
    // before it is opened, and the read stops at the bound whatever the file
    // does meanwhile.
    static bool ReadFile(const std::string& path, std::string& text, std::string& error)
    {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
        {
            error = "\"" + path + "\" is not a regular file";
            return false;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            error = "cannot open \"" + path + "\"";
            return false;
        }
        text.clear();
        char piece[65536];
        while (text.size() <= kMostScenarioBytes && in.read(piece, sizeof piece).gcount() > 0)
            text.append(piece, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMostScenarioBytes)
        {
            text.clear();
            error =
                "\"" + path + "\" is larger than " + std::to_string(kMostScenarioBytes) + " bytes";
            return false;
        }
        return true;
    }

  private:
    Engine& m_engine;
};

namespace
{

// How much of the text an error reply shows on each side of the fault.
constexpr std::size_t kExcerptSide = 40;

// The error's message, then the line of the text it happened in, cut to a
// window around the fault, with "{@}" where it is.
std::string ErrorReplyText(const std::string& source, const CaosError& e)
{
    if (e.offset == std::string::npos || e.offset > source.size())
        return e.message;
    const std::size_t at = e.offset;
    std::size_t from = at;
    while (from > 0 && source[from - 1] != '\n' && at - from < kExcerptSide)
        --from;
    std::size_t to = at;
    while (to < source.size() && source[to] != '\n' && to - at < kExcerptSide)
        ++to;
    const bool cutBefore = from > 0 && source[from - 1] != '\n';
    const bool cutAfter = to < source.size() && source[to] != '\n';
    return e.message + "\n" + (cutBefore ? "..." : "") + source.substr(from, at - from) + "{@}" +
           source.substr(at, to - at) + (cutAfter ? "..." : "");
}

} // namespace

Engine::Engine() : m_control(std::make_unique<ControlImpl>(*this)) {}

Engine::~Engine() = default;

Reply Engine::Execute(const std::string& caos)
{
    Request r;
    r.text = caos;
    r.length = static_cast<std::uint32_t>(caos.size() + zv::block::kRequestOverhead);
    return Execute(r);
}

Reply Engine::Execute(const Request& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Reply reply;
    try
    {
        if (request.scriptForm)
        {
            InstallScript(request.text, m_world);
            reply.text = "OK";
            return reply;
        }
        // Parsed once, whole, before anything runs: a text that does not parse changes nothing.
        const Program program = Parse(request.text);
        Context ctx(m_world, m_control.get());
        ctx.gameName = m_gameName;
        ctx.abort = &m_abort;
        ctx.wordStarts = &program.wordStarts;
        Run(program.code, ctx);
        reply.text = std::move(ctx.out);
    }
    catch (const CaosError& e)
    {
        reply.text = ErrorReplyText(request.text, e);
        reply.error = true;
    }
    return reply;
}

void Engine::Abort()
{
    m_abort = true;
}

bool Engine::LoadLocked(const std::string& json, std::string& error)
{
    ScenarioSettings s;
    if (!LoadScenario(json, m_world, s, error))
        return false;
    m_settings = s;
    if (m_server && s.hasFaults)
    {
        m_server->faults() = s.faults;
        m_server->RewriteHeader();
    }
    return true;
}

bool Engine::LoadScenarioText(const std::string& json, std::string& error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return LoadLocked(json, error);
}

bool Engine::LoadScenarioFile(const std::string& path, std::string& error)
{
    std::string text;
    if (!ControlImpl::ReadFile(path, text, error))
        return false;
    return LoadScenarioText(text, error);
}

ScenarioSettings Engine::LastSettings()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

void Engine::AttachServer(Server* server)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_server = server;
    m_gameName = server ? server->gameName() : kDefaultGameName;
}

void Engine::SetQuitHandler(std::function<void()> onQuit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onQuit = std::move(onQuit);
}

Handler Engine::AsHandler()
{
    return [this](const Request& r) { return Execute(r); };
}

std::string Engine::CommandTableMarkdown()
{
    std::ostringstream out;
    out << "| word | kind | arguments | what it does |\n|---|---|---|---|\n";
    for (const CommandDef* s : Commands().All())
    {
        out << "| `" << s->name << "` | " << (s->rvalue ? TypeName(s->result) : "command") << " | ";
        for (std::size_t k = 0; k < s->args.size(); ++k)
            out << (k ? " " : "") << ArgTypeName(s->args[k]);
        std::string help = s->help;
        for (std::size_t p = 0; (p = help.find('|', p)) != std::string::npos; p += 2)
            help.replace(p, 1, "\\|");
        out << " | " << help << " |\n";
    }
    return out.str();
}

std::string EscapeForLog(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes)
    {
        switch (c)
        {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        default:
            if (c >= 0x20 && c < 0x7F)
                out += static_cast<char>(c);
            else
            {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            }
        }
    }
    return out;
}

namespace
{

// A text for the log: at most kLogTextBytes of it, and when it is longer, how
// long it is. A client sending megabytes must not grow the log by as much.
std::string LoggedText(const std::string& text)
{
    if (text.size() <= kLogTextBytes)
        return "\"" + EscapeForLog(text) + "\"";
    return "\"" + EscapeForLog(text.substr(0, kLogTextBytes)) + "\" (the first " +
           std::to_string(kLogTextBytes) + " of " + std::to_string(text.size()) + " bytes)";
}

} // namespace

std::string FormatExchange(const Request& request, const Reply& reply)
{
    std::ostringstream out;
    out << "request " << (request.scriptForm ? "script form" : "command form") << ", length "
        << request.length << ": " << LoggedText(request.text) << "\n";
    out << "reply " << (reply.error ? "ERROR" : "ok") << ": " << LoggedText(reply.text) << "\n";
    return out.str();
}

} // namespace enginesim
