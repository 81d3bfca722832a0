// Assimilate and Clean sweep from the toolbar: the operation on the stand-in's
// world, its box, and the poll held off for the whole of it.
#include "platform/text_bytes.h"
#include "scripts_window.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using guitest::ExpectBoxes;
using zvtest::ExpectedBox;
using zvtest::ListData;
using zvtest::ListImage;
using zvtest::ListScript;

const long kOk = wxOK | wxCENTRE;

class ScriptCommandsTest : public guitest::ScriptsWindowTest
{
  protected:
    // One script file, recorded for no world yet, and nothing else to install.
    void OneScriptFile(const std::string& text)
    {
        AddSource("drones.cos", text, 3000);
        WriteList(ListImage({}, {{"drones.cos", 3000, {}}}));
        ExpectBoxes({},
                    [&]
                    {
                        m_frame->StartupFileCheck();
                        guitest::Settle(*m_frame);
                    });
    }
    // The log pane's text as the bytes the engine sent.
    std::string PaneBytes()
    {
        wxLog::FlushActive();
        return zv::ToBytes(m_frame->m_logPane->GetValue());
    }
};

// The demo add-on as a first installation leaves it, assimilated into a fresh ship.
TEST_F(ScriptCommandsTest, AssimilatesTheDemoAddOn)
{
    std::vector<ListData> data;
    std::vector<ListScript> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZORVANI_SOURCE_DIR) +
                                                                 "/demo/client/files"))
        AddSource(entry.path().filename().string(), zvtest::TempDir::Read(entry.path()), 3000);
    for (const std::string& name : Listing())
        if (name.find(".cos") != std::string::npos)
            scripts.push_back({name, 3000, {}});
        else
            data.push_back({name, 3000});
    WriteList(ListImage(data, scripts));
    StartEngineWithWorld("Zorvani Test Ship");
    // Nothing waits to be installed: the start-up check asks nothing.
    ExpectBoxes({},
                [&]
                {
                    m_frame->StartupFileCheck();
                    guitest::Settle(*m_frame);
                });
    Timer().Start(2500, wxTIMER_CONTINUOUS);

    ExpectBoxes({{"Assimilation successful", "Resistance was futile", kOk, wxICON_INFORMATION,
                  wxID_OK, false, PollStopped()}},
                [&] { Command(ID_ASSIMILATE); });
    ExpectPollAtOnce();
    EXPECT_EQ(Caos("outv game \"zorvani_assimilated\""), "1");
    EXPECT_EQ(Caos("outv totl 2 13 31001"), "1");
    for (ListScript& s : scripts)
        s.worlds = {"zorvani test ship"};
    EXPECT_EQ(ReadList(), ListImage(data, scripts));

    // And swept clean again: the beacon is gone, the mark cleared, no world recorded.
    ExpectBoxes({{"Clean sweeping successful",
                  "The Collective is chased away from this ship.\nDrones which are left behind are "
                  "now on their own!",
                  kOk, wxICON_INFORMATION, wxID_OK, false, PollStopped()}},
                [&] { Command(ID_CLEAN); });
    ExpectPollAtOnce();
    EXPECT_EQ(Caos("outv game \"zorvani_assimilated\""), "0");
    EXPECT_EQ(Caos("outv totl 2 13 31001"), "0");
    for (ListScript& s : scripts)
        s.worlds.clear();
    EXPECT_EQ(ReadList(), ListImage(data, scripts));
}

// An engine that answers each request a second late gets the same requests,
// byte for byte, and the player the same boxes, as one that answers at once.
TEST_F(ScriptCommandsTest, SlowEngineGetsTheSameRequests)
{
    OneScriptFile("setv va00 1 scrp 1 2 3 4 stop endm scrp 1 2 3 5 stop endm rscr setv va00 2");
    StartEngineWithWorld("Cube Ship");
    Timer().Start(2500, wxTIMER_CONTINUOUS);
    const auto round = [&](int delayMs)
    {
        m_server->faults().replyDelayMs = delayMs;
        const std::size_t from = Requests().size();
        ExpectBoxes({{"Assimilation successful", "Resistance was futile", kOk, wxICON_INFORMATION,
                      wxID_OK, false, PollStopped()}},
                    [&] { Command(ID_ASSIMILATE); });
        ExpectBoxes({{"Clean sweeping successful",
                      "The Collective is chased away from this ship.\nDrones which are left "
                      "behind are now on their own!",
                      kOk, wxICON_INFORMATION, wxID_OK, false, PollStopped()}},
                    [&] { Command(ID_CLEAN); });
        const std::vector<std::string> all = Requests();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    };
    const std::vector<std::string> atOnce = round(0);
    ASSERT_GE(atOnce.size(), 6u);
    EXPECT_EQ(round(1000), atOnce);
}

struct BoxCase
{
    const char* label;
    int command;
    const char* world; // "Startup": none loaded
    const char* caption;
    const char* text;
    long icon;
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.label;
}

class ScriptCommandBox : public ScriptCommandsTest, public ::testing::WithParamInterface<BoxCase>
{
};

TEST_P(ScriptCommandBox, TellsTheOutcomeWithThePollHeldOff)
{
    const BoxCase& c = GetParam();
    OneScriptFile("setv va00 1 scrp 1 2 3 4 stop endm rscr setv va00 2");
    StartEngineWithWorld(c.world);
    Timer().Start(2500, wxTIMER_CONTINUOUS);
    ExpectBoxes({{c.caption, c.text, kOk, c.icon, wxID_OK, false, PollStopped()}},
                [&] { Command(c.command); });
    ExpectPollAtOnce();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptCommandBox,
    ::testing::Values(
        BoxCase{"AssimilateSucceeds", ID_ASSIMILATE, "Cube Ship", "Assimilation successful",
                "Resistance was futile", wxICON_INFORMATION},
        BoxCase{"AssimilateWithoutAWorld", ID_ASSIMILATE, "Startup", "Resistance detected",
                "Failed to assimilate this ship! Before you try again clean sweep the ship from "
                "the Zorvani.",
                wxICON_WARNING},
        BoxCase{"CleanSweepSucceeds", ID_CLEAN, "Cube Ship", "Clean sweeping successful",
                "The Collective is chased away from this ship.\nDrones which are left behind are "
                "now on their own!",
                wxICON_INFORMATION},
        BoxCase{"CleanSweepWithoutAWorld", ID_CLEAN, "Startup", "Zorvani are too strong",
                "Failed to clean sweep the ship from the zorvani!\nPlease try again.",
                wxICON_WARNING}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.label); });

// The engine's reply is shown as it came: all its lines, and whatever it holds;
// the line after it names the script file, already there when the box shows.
TEST_F(ScriptCommandsTest, EngineReportShowsTheWholeReplyInTheLogPane)
{
    ExpectedBox failed{"Resistance detected",
                       "Failed to assimilate this ship! Before you try again clean sweep the ship "
                       "from the Zorvani.",
                       kOk, wxICON_WARNING};
    std::string paneWhileShown;
    failed.whileShown = [&] { paneWhileShown = PaneBytes(); };
    OneScriptFile("scrp 1 2 3 4 doif 1 eq 1 endm");
    StartEngineWithWorld("Cube Ship");
    ExpectBoxes({failed}, [&] { Command(ID_ASSIMILATE); });
    const std::string refusal =
        m_engine.Execute(enginesim::Request{true, "scrp 1 2 3 4\n doif 1 eq 1 ", 0}).text;
    ASSERT_NE(refusal.find('\n'), std::string::npos) << "an error reply has two lines";
    const std::size_t report = paneWhileShown.find("DS engine says: " + refusal + "\n");
    ASSERT_NE(report, std::string::npos) << paneWhileShown;
    EXPECT_NE(
        paneWhileShown.find(
            "Failed request from drones.cos:1 (26 bytes): scrp 1 2 3 4\\n doif 1 eq 1 \n", report),
        std::string::npos)
        << paneWhileShown;
    failed.whileShown = nullptr;

    AddSource("drones.cos", "outs \"%s %n \xE9\xFF\" scrp 1 2 3 4 stop endm", 3000);
    ExpectBoxes({failed}, [&] { Command(ID_ASSIMILATE); });
    EXPECT_NE(PaneBytes().find("DS engine says: %s %n \xE9\xFF\n"), std::string::npos)
        << PaneBytes();
}

} // namespace
