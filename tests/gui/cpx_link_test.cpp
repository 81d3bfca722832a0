// The window reaches the engine the way the client's registry key says: with
// "CaosTransport" naming a CPX server, its link goes there and nowhere else.
#include "app/main_frame.h"
#include "enginesim/cpx_server.h"
#include "enginesim/engine.h"
#include "enginesim/server.h"
#include "game/game_link.h"
#include "support/ipc_namespace.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <wx/log.h>
#include <wx/textctrl.h>

namespace
{

class CpxWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zvtest::UseOwnIpcNamespace();
        m_dirs.Write("client/files/.keep", "");
        m_dirs.Write("game/machine.cfg", "");
    }
    void TearDown() override
    {
        delete m_frame;
        m_cpx.reset();
        if (m_server)
            m_server->Close();
        m_engine.AttachServer(nullptr);
        unsetenv("ZORVANI_REGISTRY_FILE");
    }

    // A stand-in whose shared objects are not the game's own name, so that
    // only its CPX server leads to it, and a window whose registry names transport.
    void Start(const std::string& transport)
    {
        std::string error;
        ASSERT_TRUE(m_engine.LoadScenarioText(R"({"world": "Cube Ship"})", error)) << error;
        m_server = std::make_unique<enginesim::Server>("Elsewhere", 4096);
        ASSERT_TRUE(m_server->Open());
        m_engine.AttachServer(m_server.get());
        m_server->Start(m_engine.AsHandler());
        m_cpx = std::make_unique<enginesim::CpxServer>(*m_server);
        ASSERT_TRUE(m_cpx->Listen({"127.0.0.1", 0}));
        m_cpx->Start();

        std::string value = transport;
        const std::size_t port = value.find("PORT");
        if (port != std::string::npos)
            value.replace(port, 4, std::to_string(m_cpx->port()));
        const std::string registry =
            "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory=" + m_dirs.str() +
            "/client\nCaosTransport=" + value + "\n" +
            "[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast]\n"
            "Directory=" +
            m_dirs.str() + "/game\n";
        setenv("ZORVANI_REGISTRY_FILE", m_dirs.Write("registry.ini", registry).c_str(), 1);
        m_frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(500, 500));
    }

    zvtest::TempDir m_dirs;
    enginesim::Engine m_engine;
    std::unique_ptr<enginesim::Server> m_server;
    std::unique_ptr<enginesim::CpxServer> m_cpx;
    MainFrame* m_frame = nullptr;
};

// The poll's first question, as the poll asks it.
TEST_F(CpxWindowTest, WorldNameComesOverCpx)
{
    Start("cpx:127.0.0.1:PORT");
    wxString world;
    EXPECT_TRUE(m_frame->m_gameLink->GetConnection()->IsWorldLoaded(world));
    EXPECT_EQ(world, "Cube Ship");
}

TEST_F(CpxWindowTest, ValueNotUnderstoodIsLoggedAndSharedMemoryTried)
{
    Start("cpx:nowhere");
    wxLog::FlushActive();
    EXPECT_NE(m_frame->m_logPane->GetValue().Find("CaosTransport \"cpx:nowhere\" is not"),
              wxNOT_FOUND)
        << m_frame->m_logPane->GetValue();
    wxString world;
    EXPECT_FALSE(m_frame->m_gameLink->GetConnection()->IsWorldLoaded(world));
    EXPECT_EQ(m_frame->m_gameLink->GetConnection()->Route().kind, EngineRoute::Kind::SharedMemory);
}

} // namespace
