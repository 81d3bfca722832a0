// The virus check's texts and its dialogue with the engine stand-in in this
// process, the boxes answered from a script.
#include "enginesim/engine.h"
#include "enginesim/server.h"
#include "game/caos_texts.h"
#include "game/game_link.h"
#include "game/virus_check.h"
#include "platform/text_bytes.h"
#include "support/ipc_namespace.h"
#include "support/scripted_prompts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

struct DisplayCase
{
    const char* moniker;
    const char* name;
    const char* shown;
};

TEST(DroneDisplayText, NameOnlyWhenItSaysMoreThanTheMoniker)
{
    const DisplayCase cases[] = {
        {"001-aaa", "Seven", "'001-aaa (Seven)'"},
        {"001-aaa", "", "'001-aaa'"},
        {"Drone-X", "drone-x", "'Drone-X'"},
        {"Drone-X", "DRONE-X", "'Drone-X'"},
        {"Drone-X", "Drone-Y", "'Drone-X (Drone-Y)'"},
        // Only ASCII letters fold: these are two different names.
        {"\xC9mil", "\xE9mil", "'\xC9mil (\xE9mil)'"},
    };
    for (const DisplayCase& c : cases)
        EXPECT_EQ(zv::ToBytes(DroneDisplayText(zv::FromBytes(c.moniker), zv::FromBytes(c.name))),
                  c.shown)
            << c.moniker << " / " << c.name;
}

TEST(CheckableMoniker, LettersDigitsAndDashesOnly)
{
    const char* const accepted[] = {
        "001-aaa",         "9999-love-aaaaa-bbbbb-ccccc-ddddd", "Z",
        "Gr\xFC\xDF-\xE9", "\x8A\x8C\x8E\x9A\x9C\x9E\x9F\x83",  "\xC0\xD6\xD8\xF6\xF8\xFF"};
    for (const char* moniker : accepted)
        EXPECT_TRUE(IsCheckableMoniker(zv::FromBytes(moniker))) << moniker;

    const char* const refused[] = {"",           "a\"b",      "a\\",  "a b",  "a\nb",
                                   "a_b",        "a.b",       "a;b",  "\xD7", "\xF7",
                                   "m\xE9-\x80", "\x93q\x94", "a\tb", "\xA0"};
    for (const char* moniker : refused)
        EXPECT_FALSE(IsCheckableMoniker(zv::FromBytes(moniker))) << moniker;
    // A character the engine could never have sent (above the 8-bit range).
    EXPECT_FALSE(IsCheckableMoniker(wxString::FromUTF8("drone-\xE2\x82\xAC")));
}

// Scripted answers, and something done to the world when a box with a given
// caption shows (the user takes a while to answer).
class PromptsWithEvents : public zvtest::ScriptedPrompts
{
  public:
    int Message(wxWindow* parent, const wxString& caption, const wxString& text,
                long style) override
    {
        if (caption == onCaption && whileShown)
            whileShown();
        return ScriptedPrompts::Message(parent, caption, text, style);
    }
    wxString onCaption;
    std::function<void()> whileShown;
};

struct Box
{
    std::string caption;
    std::string text;
    long style;
};

class VirusCheck : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zvtest::UseOwnIpcNamespace();
        std::string error;
        ASSERT_TRUE(m_engine.LoadScenarioText(kWorld, error)) << error;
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
    void TearDown() override { StopEngine(); }

    // The link is closed as a dead engine would leave it.
    void StopEngine()
    {
        m_link.GetConnection()->Disconnect();
        if (m_server)
            m_server->Close();
        m_engine.AttachServer(nullptr);
        m_server.reset();
    }

    void Check(const std::string& moniker, const std::string& name)
    {
        m_link.CheckDroneForVirus(nullptr, zv::FromBytes(moniker), zv::FromBytes(name));
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_texts;
    }
    std::vector<Box> Boxes() const
    {
        std::vector<Box> boxes;
        for (const auto& m : m_prompts.messages)
            boxes.push_back({zv::ToBytes(m.caption), zv::ToBytes(m.text), m.style});
        return boxes;
    }
    std::string Caos(const std::string& text) { return m_engine.Execute(text).text; }

    static constexpr const char* kWorld = R"({
      "world": "Cube Ship", "clock": {"running": false},
      "creatures": [
        {"moniker": "m\u00e9-\u0160x", "name": "Z\u00f6e", "chemicals": {"185": 1, "215": 0.5}},
        {"moniker": "002-bbb", "name": "", "chemicals": {"185": 1}},
        {"moniker": "005-eee", "name": "Wanderer", "body": false,
         "events": [{"type": 3}, {"type": 5}]}
      ]})";
    static constexpr const char* kInfected = "m\xE9-\x8A"
                                             "x";

    enginesim::Engine m_engine;
    std::unique_ptr<enginesim::Server> m_server;
    PromptsWithEvents m_prompts;
    GameLink m_link{m_prompts};
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

MATCHER_P3(IsBox, caption, text, style, "")
{
    return arg.caption == caption && arg.text == text && arg.style == style;
}

const long kAlert = wxYES_NO | wxYES_DEFAULT | wxICON_EXCLAMATION | wxCENTRE;

TEST_F(VirusCheck, KillsAnInfectedDroneOnYesWithTheTextsJoinedExactly)
{
    m_prompts.answers = {wxID_YES};
    Check(kInfected, "Z\xF6"
                     "e");
    const std::string shown = "'m\xE9-\x8A"
                              "x (Z\xF6"
                              "e)'";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"targ mtoc \"m\xE9-\x8A"
                                                 "x\" doif chem 215 gt 0 outv 1 else outv 0 endi",
                                                 "seta va00 mtoc \"m\xE9-\x8A"
                                                 "x\" doif va00 eq null outv 2 else targ va00 dead "
                                                 "outv 1 endi"}));
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_THAT(Boxes()[0], IsBox("Virus alert",
                                  "The drone " + shown +
                                      " is infected with the virus!\nDo you want to kill it?",
                                  kAlert));
    EXPECT_THAT(Boxes()[1],
                IsBox("Success", "Eliminated the defective drone " + shown + "!", wxOK | wxCENTRE));
    EXPECT_EQ(Caos(std::string("outv ooww \"") + kInfected + "\""), "5") << "dead, body kept";
}

TEST_F(VirusCheck, KeepsTheDroneOnAnyAnswerButYes)
{
    for (int answer : {wxID_NO, wxID_CANCEL})
    {
        m_prompts.messages.clear();
        m_prompts.answers = {answer};
        Check(kInfected, "");
        ASSERT_EQ(Boxes().size(), 2u);
        EXPECT_EQ(Boxes()[0].caption, "Virus alert");
        EXPECT_THAT(Boxes()[1], IsBox("Aborted",
                                      "Ok, you want to keep that defective drone.\nHowever bear "
                                      "in mind it might be a danger to the whole collective!",
                                      wxOK | wxCENTRE));
    }
    EXPECT_EQ(Texts().size(), 2u) << "only the two tests were sent";
    EXPECT_EQ(Caos(std::string("outv ooww \"") + kInfected + "\""), "3") << "still alive";
}

// Not infected, and an engine error (the drone has no body to test): both are
// no infection.
TEST_F(VirusCheck, FalseSuspicionForAnyReplyButOne)
{
    Check("002-bbb", "");
    Check("005-eee", "Wanderer");
    Check("no-such-drone", "");
    EXPECT_EQ(Texts().size(), 3u);
    const std::vector<std::string> shown = {"'002-bbb'", "'005-eee (Wanderer)'", "'no-such-drone'"};
    ASSERT_EQ(Boxes().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_THAT(Boxes()[i],
                    IsBox("False suspicion", "The drone " + shown[i] + " is not infected.",
                          wxOK | wxCENTRE));
}

TEST_F(VirusCheck, DroneThatLostItsBodyBeforeTheKillFailed)
{
    m_prompts.answers = {wxID_YES};
    m_prompts.onCaption = "Virus alert";
    m_prompts.whileShown = [this] { Caos(std::string("zvsim nobd \"") + kInfected + "\""); };
    Check(kInfected, "");
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_THAT(Boxes()[1], IsBox("Failed",
                                  std::string("Could not eliminate drone '") + kInfected +
                                      "'. It probably died in the meantime.",
                                  wxOK | wxCENTRE));
}

TEST_F(VirusCheck, EngineGoneBeforeTheTestOrBeforeTheKill)
{
    m_prompts.answers = {wxID_YES};
    m_prompts.onCaption = "Virus alert";
    m_prompts.whileShown = [this] { StopEngine(); };
    Check(kInfected, "");
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_THAT(Boxes()[1], IsBox("Connection error",
                                  std::string("Could not eliminate drone '") + kInfected +
                                      "'!\nIs DockingStation really running?",
                                  wxOK | wxICON_ERROR | wxCENTRE));

    m_prompts.messages.clear();
    Check("002-bbb", "Two");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_THAT(Boxes()[0], IsBox("Connection error",
                                  "Could not check drone '002-bbb (Two)' for the "
                                  "virus.\nIs DockingStation really running?",
                                  wxOK | wxICON_ERROR | wxCENTRE));
}

// A moniker that would end the CAOS literal early is never joined into a text.
TEST_F(VirusCheck, MonikerThatIsNotLettersDigitsAndDashesIsRefused)
{
    for (const char* moniker : {"x\" dead targ mtoc \"m\xE9-\x8A"
                                "x",
                                "002-bbb\\", "", "002-bbb endi outv 9"})
    {
        m_prompts.messages.clear();
        Check(moniker, "");
        ASSERT_EQ(Boxes().size(), 1u) << moniker;
        EXPECT_THAT(Boxes()[0], IsBox(kNotValidDroneCaption, kNotValidDroneText,
                                      wxOK | wxICON_INFORMATION | wxCENTRE));
    }
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Caos(std::string("outv ooww \"") + kInfected + "\""), "3");
}

TEST_F(VirusCheck, QueryOnlyLinkSendsNothing)
{
    GameLink queries;
    queries.CheckDroneForVirus(nullptr, zv::FromBytes(kInfected), "");
    EXPECT_TRUE(Texts().empty());
}

} // namespace
