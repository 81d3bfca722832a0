// The window reaches the engine the way the client's registry key says: with
// "CaosTransport" naming a CPX server, its link goes there and nowhere else.
#include "window_fixture.h"

#include "game/engine_route.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class CpxWindowTest : public guitest::WindowFixture
{
  protected:
    // The window built again over a registry whose client key also holds
    // CaosTransport = transport.
    void Reopen(const std::string& transport)
    {
        CloseWindow();
        guitest::UseRegistryFile(
            m_dirs, guitest::RegistryText(m_dirs.str() + "/client", m_dirs.str() + "/game",
                                          "CaosTransport=" + transport + "\n"));
        OpenWindow();
    }
};

// The real stand-in program serving CPX, its shared objects under another
// game's name, so that only its CPX server leads to it: the window's poll asks
// everything it asks (world, mark, drone report) that way.
TEST_F(CpxWindowTest, PollBringsTheWorldIntoTheStatusBar)
{
    const std::string scenario = m_dirs.Write("world.json", guitest::kAssimilatedWorld).string();
    const std::string log = (m_dirs.path() / "engine.log").string();
    zvtest::ChildProcess engine;
    zvtest::ChildOptions options;
    options.args = {ENGINE_SIM_PATH, "--game", "Elsewhere",     "--cpx", "0",
                    "--scenario",    scenario, "--fixed-clock", "--log", log};
    ASSERT_TRUE(engine.Start(options));
    ASSERT_TRUE(engine.WaitForLine("ready")) << engine.Errors();
    const std::string out = engine.Output();
    const std::string mark = "cpx 127.0.0.1:";
    const std::size_t at = out.find(mark);
    ASSERT_NE(at, std::string::npos) << out;
    const int port = std::stoi(out.substr(at + mark.size()));

    Reopen("cpx:127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(m_frame->m_gameLink->GetConnection()->Route().kind, EngineRoute::Kind::Cpx);
    Poll();

    EXPECT_EQ(Status(), (std::array<std::string, 3>{"Cube Ship", "2", "1"}));
    EXPECT_EQ(Rows().size(), 3u);
    engine.Terminate();
    engine.Wait();
    EXPECT_NE(zvtest::TempDir::Read(log).find("request command form, length 18: \"outs wnam\""),
              std::string::npos);
}

// A value the client cannot read is said in the log, and the engine is looked
// for where it is without the value: its shared memory.
TEST_F(CpxWindowTest, ValueNotUnderstoodIsLoggedAndSharedMemoryTried)
{
    StartEngine(R"({"world": "Cube Ship"})");
    Reopen("cpx:nowhere");
    EXPECT_NE(Log().find("CaosTransport \"cpx:nowhere\" is not"), std::string::npos) << Log();
    EXPECT_EQ(m_frame->m_gameLink->GetConnection()->Route().kind, EngineRoute::Kind::SharedMemory);
    wxString world;
    EXPECT_TRUE(m_frame->m_gameLink->GetConnection()->IsWorldLoaded(world));
    EXPECT_EQ(world, "Cube Ship");
}

} // namespace
