// The caos command-line tool against an in-process engine, through its shared
// memory or (--cpx) through the stand-in's CPX server: the same replies and
// exit codes both ways.
#include "enginesim/cpx_server.h"
#include "enginesim/server.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"
#include "ways.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

using enginesim::Reply;
using enginesim::Request;
using zvtest::Way;

class CaosTool : public ::testing::TestWithParam<Way>
{
  protected:
    void SetUp() override { zvtest::UseOwnIpcNamespace(); }
    void TearDown() override
    {
        m_cpx.reset();
        m_server.reset();
    }

    // Runs the tool with the given arguments (after the way's own) and input bytes.
    zvtest::RunResult Caos(std::vector<std::string> args, const std::string& input = "")
    {
        args.insert(args.begin(), CAOS_TOOL_PATH);
        if (GetParam() == Way::Cpx)
            args.insert(args.begin() + 1, {"--cpx", std::to_string(m_port)});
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
        if (GetParam() != Way::Cpx)
            return;
        m_cpx = std::make_unique<enginesim::CpxServer>(*m_server);
        ASSERT_TRUE(m_cpx->Listen({"127.0.0.1", 0}));
        m_port = m_cpx->port();
        m_cpx->Start();
    }

    std::unique_ptr<enginesim::Server> m_server;
    std::unique_ptr<enginesim::CpxServer> m_cpx;
    std::uint16_t m_port = 0;
    Request m_last;
};

TEST_P(CaosTool, PrintsTheReplyBytesUnchanged)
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

TEST_P(CaosTool, ReadsAWholeScriptRequestFromStandardInput)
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

// Options may follow the text; after "--" the text may begin with dashes.
TEST_P(CaosTool, TextAndOptionsInAnyOrder)
{
    StartEngine();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"outv 1", "--game", "Docking Station"},
          {"--", "--game"},
          {"--", "-x"}})
    {
        const zvtest::RunResult r = Caos(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.errors;
        EXPECT_EQ(r.output, "echo:" + (args[0] == "--" ? args[1] : args[0]));
    }
}

TEST_P(CaosTool, AnEngineErrorIsStillAnAnswer)
{
    StartEngine();
    zvtest::RunResult r = Caos({"bad"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "echo:bad");
}

TEST_P(CaosTool, FailuresAndBadUsage)
{
    m_port = zvtest::IdleLoopbackPort();
    zvtest::RunResult notRunning = Caos({"outv 1"});
    EXPECT_EQ(notRunning.status, 1);
    EXPECT_TRUE(notRunning.output.empty());
    EXPECT_NE(notRunning.errors.find(GetParam() == Way::Cpx ? "not listening" : "not running"),
              std::string::npos)
        << notRunning.errors;
    EXPECT_EQ(std::count(notRunning.errors.begin(), notRunning.errors.end(), '\n'), 1);

    EXPECT_EQ(Caos({"--game"}).status, 2);
    EXPECT_EQ(Caos({"--frobnicate", "outv 1"}).status, 2);
    EXPECT_EQ(Caos({"outv 1", "outv 2"}).status, 2);
    // "--" promises a text; without one it is not read from standard input.
    EXPECT_EQ(Caos({"--"}, "outv 1").status, 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, CaosTool, ::testing::Values(Way::SharedMemory, Way::Cpx),
                         [](const auto& info) { return std::string(zvtest::NameOf(info.param)); });

TEST(CaosToolOptions, GameOptionNamesAnotherEngine)
{
    zvtest::UseOwnIpcNamespace();
    enginesim::Server server("Other Game", 4096);
    ASSERT_TRUE(server.Open());
    server.Start([](const Request& r) { return Reply{"echo:" + r.text}; });
    EXPECT_EQ(zvtest::Run({CAOS_TOOL_PATH, "outv 1"}).status, 1);
    zvtest::RunResult r = zvtest::Run({CAOS_TOOL_PATH, "--game", "Other Game", "outv 1"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output, "echo:outv 1");
}

TEST(CaosToolOptions, HelpIsTheUsageLine)
{
    for (const char* help : {"--help", "-h"})
    {
        const zvtest::RunResult r = zvtest::Run({CAOS_TOOL_PATH, help});
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(r.errors.rfind("usage: caos [--game NAME | --cpx [HOST:]PORT] [CAOS-TEXT]", 0),
                  0u)
            << r.errors;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1);
    }
}

TEST(CaosToolOptions, CpxTakesAPortOrHostAndPort)
{
    for (const char* bad : {"", "host", "host:", ":19960", "0", "65536", "1:2:3", "[::1]", "12ab"})
    {
        const zvtest::RunResult r = zvtest::Run({CAOS_TOOL_PATH, "--cpx", bad, "outv 1"});
        EXPECT_EQ(r.status, 2) << '"' << bad << '"';
    }
    EXPECT_EQ(zvtest::Run({CAOS_TOOL_PATH, "outv 1", "--cpx"}).status, 2);
}

} // namespace
