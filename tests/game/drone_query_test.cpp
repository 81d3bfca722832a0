// The game link's drone report against the engine stand-in in this process.
#include "enginesim/engine.h"
#include "enginesim/server.h"
#include "game/caos_texts.h"
#include "game/drone_report.h"
#include "game/game_link.h"
#include "support/ipc_namespace.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

class DroneQuery : public ::testing::Test
{
  protected:
    void SetUp() override { zvtest::UseOwnIpcNamespace(); }
    void TearDown() override
    {
        m_link.reset();
        if (m_server)
            m_server->Close();
        m_engine.AttachServer(nullptr);
    }

    void Start(const std::string& scenario)
    {
        std::string error;
        ASSERT_TRUE(m_engine.LoadScenarioText(scenario, error)) << error;
        m_server = std::make_unique<enginesim::Server>(kGameName, 1u << 16);
        ASSERT_TRUE(m_server->Open());
        m_engine.AttachServer(m_server.get());
        m_server->Start(
            [this](const enginesim::Request& r)
            {
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_texts.push_back(r.text);
                }
                return m_engine.Execute(r);
            });
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_texts;
    }

    enginesim::Engine m_engine;
    std::unique_ptr<enginesim::Server> m_server;
    std::unique_ptr<GameLink> m_link = std::make_unique<GameLink>();
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

const std::string kWorldName(zv::caos::kWorldName);
const std::string kQuery(zv::caos::kDroneQuery);

TEST_F(DroneQuery, AssimilatedWorldGivesRecordsAndTrailer)
{
    Start(R"({"world": "Cube", "clock": {"running": false}, "creatures": [
      {"moniker": "001-a", "name": "Seven", "age": 2400, "chemicals": {"185": 1.0},
       "events": [{"type": 3}, {"type": 332, "text": "1200"}]},
      {"moniker": "002-b", "name": "Alice", "age": 1200}]})");
    bool atStartup = true; // left as it is unless the game is at its start-up world
    const wxString report = m_link->GetDroneReport(atStartup);
    EXPECT_TRUE(atStartup);
    EXPECT_EQ(report.ToStdString(), "Seven;2400;1200;3:332;001-a;Cube;1;1;");
    EXPECT_EQ(Texts(), (std::vector<std::string>{kWorldName, kQuery}));
    EXPECT_EQ(ParseDroneReport(report).records.size(), 1u);
}

TEST_F(DroneQuery, StartupWorldSendsNoQuery)
{
    Start(R"({"world": "Startup"})");
    bool atStartup = false;
    EXPECT_TRUE(m_link->GetDroneReport(atStartup).empty());
    EXPECT_TRUE(atStartup);
    EXPECT_EQ(Texts(), (std::vector<std::string>{kWorldName}));
}

// Only the exact name counts here: another spelling is asked like any world.
TEST_F(DroneQuery, StartupInOtherLettersIsAskedLikeAnyWorld)
{
    Start(
        R"({"world": "STARTUP", "creatures": [{"moniker": "002-b", "name": "Alice", "age": 1200}]})");
    bool atStartup = false;
    EXPECT_EQ(m_link->GetDroneReport(atStartup).ToStdString(), "STARTUP;0;1;");
    EXPECT_FALSE(atStartup);
}

TEST_F(DroneQuery, NoEngineGivesAnEmptyReport)
{
    bool atStartup = false;
    EXPECT_TRUE(m_link->GetDroneReport(atStartup).empty());
    EXPECT_FALSE(atStartup);
    EXPECT_FALSE(m_link->GetConnection()->IsConnected());
}

} // namespace
