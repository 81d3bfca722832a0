// The caos command-line tool against an in-process engine.
#include "enginesim/server.h"
#include "support/ipc_namespace.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/wait.h>

namespace
{

using enginesim::Reply;
using enginesim::Request;

struct ToolRun
{
    int status;
    std::string out, err;
};

class CaosTool : public ::testing::Test
{
protected:
    void SetUp() override { zvtest::UseOwnIpcNamespace(); }

    // Runs the tool through the shell with the given arguments and input bytes.
    ToolRun Caos(const std::string& args, const std::string& input = "")
    {
        const auto in = m_dir.Write("in", input);
        const std::string out = (m_dir.path() / "out").string();
        const std::string err = (m_dir.path() / "err").string();
        const std::string command =
            std::string("'") + CAOS_TOOL_PATH + "' " + args + " <'" + in.string() + "' >'" + out + "' 2>'" + err + "'";
        const int rc = std::system(command.c_str());
        return ToolRun{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, zvtest::TempDir::Read(out),
                   zvtest::TempDir::Read(err)};
    }

    void StartEngine(const char* game = "Docking Station")
    {
        m_server = std::make_unique<enginesim::Server>(game, 4096);
        ASSERT_TRUE(m_server->Open());
        m_server->Start([this](const Request& r) {
            m_last = r;
            if (r.text == "outs wnam")
                return Reply{"Gr\xfc" "ne Welt"};
            return Reply{r.scriptForm ? "OK" : "echo:" + r.text, r.text == "bad"};
        });
    }

    zvtest::TempDir m_dir;
    std::unique_ptr<enginesim::Server> m_server;
    Request m_last;
};

TEST_F(CaosTool, PrintsTheReplyBytesUnchanged)
{
    StartEngine();
    ToolRun r = Caos("'outs wnam'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Gr\xfc" "ne Welt");
}

TEST_F(CaosTool, ReadsAWholeScriptRequestFromStandardInput)
{
    StartEngine();
    const std::string request = "scrp 2 13 31001 9\n setv game \"x\" 1 ";
    ToolRun r = Caos("", request);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "OK");
    EXPECT_TRUE(m_last.scriptForm);
    EXPECT_EQ(m_last.text, request);
}

TEST_F(CaosTool, AnEngineErrorIsStillAnAnswer)
{
    StartEngine();
    ToolRun r = Caos("bad");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo:bad");
}

TEST_F(CaosTool, GameOptionNamesAnotherEngine)
{
    StartEngine("Other Game");
    EXPECT_EQ(Caos("'outv 1'").status, 1);
    ToolRun r = Caos("--game 'Other Game' 'outv 1'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "echo:outv 1");
}

TEST_F(CaosTool, FailuresAndBadUsage)
{
    ToolRun notRunning = Caos("'outv 1'");
    EXPECT_EQ(notRunning.status, 1);
    EXPECT_TRUE(notRunning.out.empty());
    EXPECT_NE(notRunning.err.find("not running"), std::string::npos) << notRunning.err;
    EXPECT_EQ(std::count(notRunning.err.begin(), notRunning.err.end(), '\n'), 1);

    EXPECT_EQ(Caos("--game").status, 2);
    EXPECT_EQ(Caos("--frobnicate 'outv 1'").status, 2);
    EXPECT_EQ(Caos("'outv 1' 'outv 2'").status, 2);
}

} // namespace
