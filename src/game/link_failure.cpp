#include "game/link_failure.h"

#include "game/engine_transport.h"

namespace
{

// A time-out as a person reads it: "2 s", "300 ms".
std::string Duration(int ms)
{
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// A peer's own text, made safe for one line: control bytes become "?" and a
// long text is cut, so that a hostile server cannot forge lines in a log or
// fill a terminal. Other bytes stay, in the engine's code page.
std::string OneLine(const std::string& text)
{
    constexpr std::size_t kMost = 200;
    std::string out;
    for (unsigned char c : text.substr(0, kMost))
        out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
    if (text.size() > kMost)
        out += "...";
    return out;
}

} // namespace

std::string DescribeFailure(const LinkFailure& failure, const EngineRoute& route,
                            const std::string& gameName)
{
    using Kind = LinkFailure::Kind;
    const bool cpx = route.kind == EngineRoute::Kind::Cpx;
    const std::string server = "the CPX server at " + zv::cpx::FormatEndpoint(route.server);
    const std::string engine = "the engine \"" + OneLine(gameName) + "\"";
    const std::string detail = OneLine(failure.detail);
    switch (failure.kind)
    {
    case Kind::None:
        return "no failure";
    case Kind::NotRunning:
        return engine + " is not running";
    case Kind::NoAnswer:
        return "no answer from " + engine + " (busy, ended, or a damaged reply)";
    case Kind::HostNotFound:
        return "the CPX server's host \"" + OneLine(route.server.host) + "\" cannot be found" +
               (detail.empty() ? "" : " (" + detail + ")");
    case Kind::Refused:
        return server + " is not listening (connection refused)";
    case Kind::ConnectTimedOut:
        return "no connection to " + server + " within " + Duration(route.timeouts.connectMs);
    case Kind::Unreachable:
        return server + " cannot be reached";
    case Kind::NoHeader:
        return server + " " +
               (detail.empty() ? "sent no header within " + Duration(route.timeouts.headerMs) +
                                     " (engine busy, or no CPX server there)"
                               : detail);
    case Kind::WrongMagic:
        return (cpx ? server + " sent a block header" : "the block of " + engine) +
               " without the engine's mark \"c2e@\" (another engine, or not an engine)";
    case Kind::TooLong:
        return std::string("the text is too long for ") +
               (cpx ? "the CPX server's buffer" : "the engine's block") + " (" + detail + ")";
    case Kind::ServerError:
        return server + " says: " + detail;
    case Kind::ReplyTimedOut:
        return "no reply from " + server + " within " + Duration(route.timeouts.replyMs);
    case Kind::BrokenReply:
        return "a broken reply from " + (cpx ? server : engine) + ": " + detail;
    }
    return "unknown failure";
}
