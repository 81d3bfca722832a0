// The caos command-line tool against an in-process engine.
#include "enginesim/server.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

using enginesim::Reply;
using enginesim::Request;

class CaosTool : public ::testing::Test
{
  protected:
    void SetUp() override { zvtest::UseOwnIpcNamespace(); }

    // Runs the tool with the given arguments and input bytes.
    zvtest::RunResult Caos(std::vector<std::string> args, const std::string& input = "")
    {
        args.insert(args.begin(), CAOS_TOOL_PATH);
        return zvtest::Run(args, input);
    }

    void StartEngine(const char* game = "Docking Station")
    {
        m_server = std::make_unique<enginesim::Server>(game, 4096);
        ASSERT_TRUE(m_server->Open());
        m_server->Start(
            [this](const Request& r)
            {
                m_last = r;
                if (r.text == "outs wnam")
                    return Reply{"Gr\xfc"
                                 "ne Welt"};
                return Reply{r.scriptForm ? "OK" : "echo:" + r.text, r.text == "bad"};
            });
    }

    std::unique_ptr<enginesim::Server> m_server;
    Request m_last;
};

TEST_F(CaosTool, PrintsTheReplyBytesUnchanged)
{
    StartEngine();
    zvtest::RunResult r = Caos({"outs wnam"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output, "Gr\xfc"
                        "ne Welt");
    // Line breaks too: standard output is not a text stream that adds "\r".
    r = Caos({"lines\nof\r\nreply\n"});
    EXPECT_EQ(r.output, "echo:lines\nof\r\nreply\n");
}

TEST_F(CaosTool, ReadsAWholeScriptRequestFromStandardInput)
{
    StartEngine();
    // "\r\n" and a Ctrl-Z byte arrive as they are: standard input is read as bytes.
    const std::string request = "scrp 2 13 31001 9\r\n setv game \"x\" 1 \x1a\n outv 2 ";
    zvtest::RunResult r = Caos({}, request);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output, "OK");
    EXPECT_TRUE(m_last.scriptForm);
    EXPECT_EQ(m_last.text, request);
}

TEST_F(CaosTool, AnEngineErrorIsStillAnAnswer)
{
    StartEngine();
    zvtest::RunResult r = Caos({"bad"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "echo:bad");
}

TEST_F(CaosTool, GameOptionNamesAnotherEngine)
{
    StartEngine("Other Game");
    EXPECT_EQ(Caos({"outv 1"}).status, 1);
    zvtest::RunResult r = Caos({"--game", "Other Game", "outv 1"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output, "echo:outv 1");
}

TEST_F(CaosTool, FailuresAndBadUsage)
{
    zvtest::RunResult notRunning = Caos({"outv 1"});
    EXPECT_EQ(notRunning.status, 1);
    EXPECT_TRUE(notRunning.output.empty());
    EXPECT_NE(notRunning.errors.find("not running"), std::string::npos) << notRunning.errors;
    EXPECT_EQ(std::count(notRunning.errors.begin(), notRunning.errors.end(), '\n'), 1);

    EXPECT_EQ(Caos({"--game"}).status, 2);
    EXPECT_EQ(Caos({"--frobnicate", "outv 1"}).status, 2);
    EXPECT_EQ(Caos({"outv 1", "outv 2"}).status, 2);
}

} // namespace
