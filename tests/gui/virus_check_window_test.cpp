// The Check drone command on the real window, its boxes shown by the client's
// own prompts and answered through wxTEST_DIALOG, against the stand-in's drones.
#include "scripts_window.h"
#include "window_fixture.h"

#include "game/drone_table.h"
#include "game/virus_check.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using guitest::ExpectBoxes;
using zvtest::ExpectedBox;

const long kOk = wxOK | wxCENTRE;
const long kYesNo = wxYES_NO | wxCENTRE;
const char kNotRunning[] = "\nIs DockingStation really running?";

class CheckDrone : public guitest::WindowFixture
{
  protected:
    // Connected to the assimilated world, its list shown, Seven (001-aaa) infected.
    void Connected()
    {
        StartEngine(guitest::kAssimilatedWorld);
        Caos("zvsim chem \"001-aaa\" 215 0.5");
        Poll();
        ASSERT_EQ(Rows().size(), 3u);
    }
    std::string LifeState(const std::string& moniker)
    {
        return Caos("outv ooww \"" + moniker + "\"");
    }
    // A check for a box: no poll may run while it is on the screen.
    std::function<void()> PollStopped()
    {
        return [this]
        { EXPECT_FALSE(m_frame->m_pollTimer.IsRunning()) << "the poll runs under the box"; };
    }
    void ExpectPollAtOnce()
    {
        EXPECT_TRUE(m_frame->m_pollTimer.IsRunning());
        EXPECT_EQ(m_frame->m_pollTimer.GetInterval(), 1);
        EXPECT_FALSE(m_frame->m_pollTimer.IsOneShot());
    }
};

// One check from the toolbar: which row is chosen, what happens to the world
// while the alert is up, the boxes in order and the drone's life state after.
struct CheckCase
{
    const char* label;
    long row;
    bool infected;
    std::vector<ExpectedBox> boxes; // whileShown is filled in by the test
    bool stopEngineUnderAlert = false;
    bool takeBodyUnderAlert = false;
    const char* lifeAfter = "3";
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.label;
}

class CheckDroneCase : public CheckDrone, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(CheckDroneCase, ShowsTheOutcomeWithThePollHeldOff)
{
    const CheckCase& c = GetParam();
    Connected();
    if (!c.infected)
        Caos("zvsim chem \"001-aaa\" 215 0");
    Select(c.row);
    ASSERT_TRUE(On(ID_CHECK_DRONE));

    std::vector<ExpectedBox> boxes = c.boxes;
    for (ExpectedBox& box : boxes)
        box.whileShown = PollStopped();
    if (c.stopEngineUnderAlert)
        boxes[0].whileShown = [this] { StopEngine(); };
    if (c.takeBodyUnderAlert)
        boxes[0].whileShown = [this] { Caos("zvsim nobd \"001-aaa\""); };
    ExpectBoxes(boxes, [&] { Command(ID_CHECK_DRONE); });
    ExpectPollAtOnce();
    if (!c.stopEngineUnderAlert)
    {
        EXPECT_EQ(LifeState("001-aaa"), c.lifeAfter);
    }
}

const ExpectedBox kAlert{"Virus alert",
                         "The drone '001-aaa (Seven)' is infected with the virus!\nDo you want to "
                         "kill it?",
                         kYesNo, wxICON_EXCLAMATION, wxID_YES};

ExpectedBox Answered(ExpectedBox box, int answer)
{
    box.answer = answer;
    return box;
}

const char kAbortedText[] = "Ok, you want to keep that defective drone.\nHowever bear in mind it "
                            "might be a danger to the whole collective!";

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CheckDroneCase,
    ::testing::Values(
        CheckCase{
            "InfectedKilled",
            0,
            true,
            {kAlert,
             {"Success", "Eliminated the defective drone '001-aaa (Seven)'!", kOk, wxICON_NONE}},
            false,
            false,
            "5"},
        CheckCase{"InfectedKept",
                  0,
                  true,
                  {Answered(kAlert, wxID_NO), {"Aborted", kAbortedText, kOk, wxICON_NONE}}},
        // Esc or the close button on the alert keeps the drone too.
        CheckCase{"AlertClosed",
                  0,
                  true,
                  {Answered(kAlert, wxID_CANCEL), {"Aborted", kAbortedText, kOk, wxICON_NONE}}},
        CheckCase{"NotInfected",
                  0,
                  false,
                  {{"False suspicion", "The drone '001-aaa (Seven)' is not infected.", kOk,
                    wxICON_NONE}}},
        CheckCase{"NamelessNotInfected",
                  1,
                  false,
                  {{"False suspicion", "The drone '002-bbb' is not infected.", kOk, wxICON_NONE}}},
        CheckCase{"BodyGoneBeforeTheKill",
                  0,
                  true,
                  {kAlert,
                   {"Failed",
                    "Could not eliminate drone '001-aaa (Seven)'. It probably died in the "
                    "meantime.",
                    kOk, wxICON_NONE}},
                  false,
                  true,
                  "7"}, // born, no body
        CheckCase{"EngineGoneBeforeTheKill",
                  0,
                  true,
                  {kAlert,
                   {"Connection error",
                    std::string("Could not eliminate drone '001-aaa (Seven)'!") + kNotRunning, kOk,
                    wxICON_ERROR}},
                  true}),
    [](const auto& info) { return std::string(info.param.label); });

// An engine that answers each request a second late gets the same requests,
// byte for byte, and the player the same boxes in the same order: the test, and
// after Yes the kill, with no poll between them.
TEST_F(CheckDrone, LateEngineGetsTheSameRequests)
{
    Connected();
    Select(0);
    const auto check = [&](int delayMs, const std::vector<ExpectedBox>& boxes)
    {
        m_server->faults().replyDelayMs = delayMs;
        const std::size_t from = Requests().size();
        std::vector<ExpectedBox> shown = boxes;
        for (ExpectedBox& box : shown)
            box.whileShown = PollStopped();
        ExpectBoxes(shown, [&] { Command(ID_CHECK_DRONE); });
        const std::vector<std::string> all = Requests();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    };
    const std::vector<ExpectedBox> kept{Answered(kAlert, wxID_NO),
                                        {"Aborted", kAbortedText, kOk, wxICON_NONE}};
    const std::vector<std::string> test{zv::caos::VirusTest("001-aaa")};
    EXPECT_EQ(check(0, kept), test);
    EXPECT_EQ(check(1000, kept), test);
    const std::vector<std::string> killed{zv::caos::VirusTest("001-aaa"),
                                          zv::caos::Kill("001-aaa")};
    EXPECT_EQ(check(1000, {kAlert,
                           {"Success", "Eliminated the defective drone '001-aaa (Seven)'!", kOk,
                            wxICON_NONE}}),
              killed);
    EXPECT_EQ(LifeState("001-aaa"), "5");
}

TEST_F(CheckDrone, KilledDroneShowsDeadAtTheNextListUpdateAndCannotBeCheckedAgain)
{
    Connected();
    Select(0);
    ExpectBoxes(
        {kAlert,
         {"Success", "Eliminated the defective drone '001-aaa (Seven)'!", kOk, wxICON_NONE}},
        [&] { Command(ID_CHECK_DRONE); });
    // The list is refreshed on every fourth poll.
    for (int i = 0; i < 4; ++i)
        Poll();
    EXPECT_EQ(Rows()[0][3], " dead");
    EXPECT_FALSE(On(ID_CHECK_DRONE));
    EXPECT_EQ(Tip(ID_CHECK_DRONE), kNoDroneTip);
}

TEST_F(CheckDrone, EngineGoneBeforeTheTest)
{
    Connected();
    Select(0);
    StopEngine();
    ExpectBoxes(
        {{"Connection error",
          std::string("Could not check drone '001-aaa (Seven)' for the virus.") + kNotRunning, kOk,
          wxICON_ERROR}},
        [&] { Command(ID_CHECK_DRONE); });
    ExpectPollAtOnce();
}

TEST_F(CheckDrone, WhileDisconnectedNothingHappens)
{
    Connected();
    Select(0);
    Command(ID_DISCONNECT);
    const std::size_t before = RequestsOf(std::string(zv::caos::VirusTest("001-aaa")));
    guitest::ExpectNoBox([&] { Command(ID_CHECK_DRONE); });
    EXPECT_FALSE(m_frame->m_pollTimer.IsRunning());
    EXPECT_EQ(RequestsOf(std::string(zv::caos::VirusTest("001-aaa"))), before);
    EXPECT_EQ(LifeState("001-aaa"), "3");
}

TEST_F(CheckDrone, NoDroneToCheckIsNotAValidDroneAndThePollRunsAtOnce)
{
    const ExpectedBox notValid{kNotValidDroneCaption, kNotValidDroneText, kOk, wxICON_INFORMATION};
    // An empty list: the world is not assimilated, nothing listed.
    StartEngine(guitest::kPlainWorld);
    Poll();
    ASSERT_TRUE(Rows().empty());
    m_frame->m_selectedMoniker = "001-aaa";
    ExpectBoxes({notValid}, [&] { Command(ID_CHECK_DRONE); });
    ExpectPollAtOnce();

    // A list but no drone chosen.
    StopEngine();
    StartEngine(guitest::kAssimilatedWorld);
    Caos("zvsim chem \"001-aaa\" 215 0.5");
    m_frame->m_selectedMoniker.clear();
    Poll();
    ASSERT_EQ(Rows().size(), 3u);
    ExpectBoxes({notValid}, [&] { Command(ID_CHECK_DRONE); });
    ExpectPollAtOnce();
    EXPECT_EQ(RequestsOf(std::string(zv::caos::VirusTest("001-aaa"))), 0u);
}

// The engine gave a moniker that would end the CAOS literal: refused, nothing sent.
TEST_F(CheckDrone, MonikerWithAQuoteIsRefused)
{
    Connected();
    Select(0);
    const wxString forged = "001-aaa\" dead targ mtoc \"001-aaa";
    m_frame->m_selectedMoniker = forged;
    ExpectBoxes({{kNotValidDroneCaption, kNotValidDroneText, kOk, wxICON_INFORMATION}},
                [&] { Command(ID_CHECK_DRONE); });
    ExpectPollAtOnce();
    EXPECT_EQ(RequestsOf(std::string(zv::caos::VirusTest(forged.ToStdString()))), 0u);
    EXPECT_EQ(LifeState("001-aaa"), "3");
}

} // namespace
