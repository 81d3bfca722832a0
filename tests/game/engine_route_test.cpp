// How the user's choice of the way to the engine is read: the registry value
// "CaosTransport", and the CPX endpoints that the value and the tools take.
#include "game/engine_route.h"
#include "platform/cpx.h"
#include "platform/registry.h"
#include "platform/text_bytes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using Kind = EngineRoute::Kind;

struct RouteCase
{
    const char* name;
    const char* value;
    bool understood;
    Kind kind;
    const char* host;
    std::uint16_t port;
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << '"' << c.value << '"';
}

class RouteValue : public ::testing::TestWithParam<RouteCase>
{
};

TEST_P(RouteValue, IsReadOrRefused)
{
    const RouteCase& c = GetParam();
    EngineRoute route;
    route.server.host = "untouched";
    EXPECT_EQ(ParseEngineRoute(c.value, route), c.understood);
    if (!c.understood)
    {
        EXPECT_EQ(route.server.host, "untouched");
        return;
    }
    EXPECT_EQ(route.kind, c.kind);
    if (c.kind == Kind::Cpx)
    {
        EXPECT_EQ(route.server.host, c.host);
        EXPECT_EQ(route.server.port, c.port);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, RouteValue,
    ::testing::Values(
        RouteCase{"empty", "", true, Kind::SharedMemory, "", 0},
        RouteCase{"shm", "shm", true, Kind::SharedMemory, "", 0},
        RouteCase{"shm_capitals", "SHM", true, Kind::SharedMemory, "", 0},
        RouteCase{"cpx", "cpx", true, Kind::Cpx, "127.0.0.1", 19960},
        RouteCase{"cpx_capitals", "Cpx", true, Kind::Cpx, "127.0.0.1", 19960},
        RouteCase{"port", "cpx:19961", true, Kind::Cpx, "127.0.0.1", 19961},
        RouteCase{"host_port", "cpx:192.168.1.20:2000", true, Kind::Cpx, "192.168.1.20", 2000},
        RouteCase{"name_port", "cpx:winebox:19960", true, Kind::Cpx, "winebox", 19960},
        RouteCase{"ipv6", "cpx:[::1]:19960", true, Kind::Cpx, "::1", 19960},
        RouteCase{"other_word", "tcp", false, Kind::SharedMemory, "", 0},
        RouteCase{"longer_word", "cpxx", false, Kind::SharedMemory, "", 0},
        RouteCase{"nothing_after_colon", "cpx:", false, Kind::SharedMemory, "", 0},
        RouteCase{"host_alone", "cpx:winebox", false, Kind::SharedMemory, "", 0},
        RouteCase{"port_zero", "cpx:0", false, Kind::SharedMemory, "", 0},
        RouteCase{"port_too_big", "cpx:65536", false, Kind::SharedMemory, "", 0},
        RouteCase{"bare_ipv6", "cpx:::1:19960", false, Kind::SharedMemory, "", 0},
        RouteCase{"empty_host", "cpx::19960", false, Kind::SharedMemory, "", 0},
        RouteCase{"sign", "cpx:+19960", false, Kind::SharedMemory, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

zv::RegistryFile Registry(const std::string& entries)
{
    return zv::RegistryFile::Parse("[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\n"
                                   "Directory=/home/me/zorvani\n" +
                                   entries);
}

TEST(RegistryRoute, MissingValueMeansSharedMemory)
{
    zv::RegistryFile registry = Registry("");
    wxString problem = "stale";
    EXPECT_EQ(ReadEngineRoute(registry, problem).kind, Kind::SharedMemory);
    EXPECT_TRUE(problem.empty());
}

TEST(RegistryRoute, ValueNamesTheServer)
{
    zv::RegistryFile registry = Registry("CaosTransport = cpx:10.0.2.2:19961\n");
    wxString problem;
    const EngineRoute route = ReadEngineRoute(registry, problem);
    EXPECT_EQ(route.kind, Kind::Cpx);
    EXPECT_EQ(route.server.host, "10.0.2.2");
    EXPECT_EQ(route.server.port, 19961);
    EXPECT_TRUE(problem.empty());
}

TEST(RegistryRoute, ValueNotUnderstoodFallsBackAndSaysSo)
{
    zv::RegistryFile registry = Registry("CaosTransport=cpx:winebox\n");
    wxString problem;
    EXPECT_EQ(ReadEngineRoute(registry, problem).kind, Kind::SharedMemory);
    EXPECT_TRUE(problem.StartsWith("CaosTransport \"cpx:winebox\" is not")) << problem;
    EXPECT_TRUE(problem.Contains("shared memory")) << problem;
}

TEST(CpxEndpoint, PortZeroOnlyWhereAllowedAndIpv6InBrackets)
{
    zv::cpx::Endpoint e;
    EXPECT_FALSE(zv::cpx::ParseEndpoint("0", e));
    ASSERT_TRUE(zv::cpx::ParseEndpoint("0", e, true));
    EXPECT_EQ(e.port, 0);
    EXPECT_EQ(e.host, zv::cpx::kDefaultHost);
    ASSERT_TRUE(zv::cpx::ParseEndpoint("[fe80::1]:5", e));
    EXPECT_EQ(zv::cpx::FormatEndpoint(e), "[fe80::1]:5");
    EXPECT_EQ(zv::cpx::FormatEndpoint({"winebox", 19960}), "winebox:19960");
}

} // namespace
