#include "game/engine_route.h"

#include "platform/text_bytes.h"

const char kTransportValue[] = "CaosTransport";

namespace
{

bool IsWord(const std::string& text, const char* word)
{
    return zv::AsciiEqualNoCase(zv::FromBytes(text), word);
}

} // namespace

bool ParseEngineRoute(const std::string& value, EngineRoute& route)
{
    EngineRoute parsed;
    if (value.empty() || IsWord(value, "shm"))
    {
        route = parsed;
        return true;
    }
    const std::size_t colon = value.find(':');
    if (!IsWord(value.substr(0, colon), "cpx"))
        return false;
    parsed.kind = EngineRoute::Kind::Cpx;
    if (colon != std::string::npos &&
        !zv::cpx::ParseEndpoint(value.substr(colon + 1), parsed.server))
        return false;
    route = parsed;
    return true;
}

EngineRoute ReadEngineRoute(zv::RegistrySource& registry, wxString& problem)
{
    EngineRoute route;
    problem.clear();
    wxString value;
    if (!registry.QueryString(zv::kClientKey, kTransportValue, value))
        return route;
    if (!ParseEngineRoute(zv::ToBytes(value), route))
        problem = wxString(kTransportValue) + " \"" + value +
                  "\" is not \"shm\", \"cpx\", \"cpx:PORT\" or \"cpx:HOST:PORT\": the engine is "
                  "reached through its shared memory";
    return route;
}
