// The start-up install check and the update/install tool: every box, its answer,
// what lands on the disk and what the tool says afterwards.
#include "app/copy_progress.h"
#include "game/caos_texts.h"
#include "scripts_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace
{

using guitest::ExpectBoxes;
using zvtest::ExpectedBox;
using zvtest::ListData;
using zvtest::ListImage;
using zvtest::ListScript;

const long kYesNo = wxYES_NO | wxCENTRE;
const long kOk = wxOK | wxCENTRE;

ExpectedBox Upgrade(bool first, int answer)
{
    return {"Upgrade",
            first ? "The files for the Zorvani need to be installed\nbefore your ship can be "
                    "assimilated. Existing files\nwill be overwritten without question.\nTherefore "
                    "it might be a good idea to backup your\nDocking Station folder now.\nShall I "
                    "install the files now?"
                  : "New/Updated files found!\nExisting files will be overwritten without "
                    "question.\nTherefore it might be a good idea to backup your\nDocking Station "
                    "folder now.\nShall I upgrade the Zorvani?",
            kYesNo, wxICON_QUESTION, answer};
}

ExpectedBox Later(bool first)
{
    return {"Information",
            first ? "To install the files later this session,\nplease press the update/install "
                    "button.\nBut remember as long as you have not\ninstalled the files, the "
                    "Zorvani\ncannot assimilate any of your ships!"
                  : "To update the files later this session,\nplease press the update/install "
                    "button.\nHowever you need to shutdown Docking Station to do this.",
            kOk, wxICON_INFORMATION};
}

const ExpectedBox kGameRunning{
    "DS running?",
    "It seems that there is an instance of DS running.\nThe files will not "
    "be installed/updated until you shutdown the game,\nbecause otherwise "
    "it might crash.",
    kOk, wxICON_INFORMATION};

const char kScriptsTip[] = "Update the scripts in the current ship";

class StartupCheckTest : public guitest::ScriptsWindowTest
{
  protected:
    // The add-on: a catalogue, a sound and one script file.
    void AddOn()
    {
        AddSource("zorvani.catalogue", "catalogue", 1000);
        AddSource("zorvani_hum.wav", "hum", 1001);
        AddSource("drones.cos", "setv va00 1 scrp 1 2 3 4 stop endm rscr setv va00 2", 3000);
    }
    // The data entries as the first installation writes them: last listed first.
    std::vector<ListData> InstalledData()
    {
        std::vector<ListData> data;
        for (const std::string& name : Listing())
            if (name != "drones.cos")
                data.insert(data.begin(), {name, name == "zorvani.catalogue" ? 1000 : 1001});
        return data;
    }
    void Check()
    {
        m_frame->StartupFileCheck();
        guitest::Settle(*m_frame);
    }
};

TEST_F(StartupCheckTest, FirstStartYesInstallsEverythingAndRecordsTheScripts)
{
    AddOn();
    ExpectBoxes({Upgrade(true, wxID_YES),
                 {"Success", "Installed the files successfully :)", kOk, wxICON_NONE}},
                [&] { Check(); });
    EXPECT_FALSE(Installer().m_firstInstall);
    EXPECT_FALSE(Installer().m_filesChanged);
    EXPECT_TRUE(On(ID_UPDATE));
    EXPECT_EQ(Tip(ID_UPDATE), kScriptsTip);
    EXPECT_EQ(zvtest::TempDir::Read(Game("Catalogue/zorvani.catalogue")), "catalogue");
    EXPECT_EQ(zvtest::TempDir::Read(Game("Sounds/zorvani_hum.wav")), "hum");
    // The script section follows at once: every script file, in no world yet.
    EXPECT_EQ(ReadList(), ListImage(InstalledData(), {{"drones.cos", 3000, {}}}));
}

// No, and Esc or the close button on the question, postpone alike; the tool asks
// the same question again.
TEST_F(StartupCheckTest, FirstStartRefusedLeavesEverythingAndAsksAgain)
{
    AddOn();
    for (int answer : {wxID_NO, wxID_CANCEL})
    {
        SCOPED_TRACE(answer);
        ExpectBoxes({Upgrade(true, answer), Later(true)},
                    [&] { Installer().m_filesChanged ? Command(ID_UPDATE) : Check(); });
        EXPECT_TRUE(On(ID_UPDATE));
        EXPECT_EQ(Tip(ID_UPDATE), "Install the Zorvani");
        EXPECT_TRUE(Installer().m_firstInstall);
        EXPECT_TRUE(Installer().m_filesChanged);
        EXPECT_FALSE(ListExists());
        EXPECT_FALSE(std::filesystem::exists(Game("Catalogue/zorvani.catalogue")));
    }
}

TEST_F(StartupCheckTest, UpdateWhileTheGameRunsIsPostponed)
{
    AddOn();
    const std::string list = ListImage({{"zorvani.catalogue", 999}, {"zorvani_hum.wav", 1001}},
                                       {{"drones.cos", 3000, {"cube ship"}}});
    WriteList(list);
    StartEngineWithWorld("Cube Ship");
    ExpectBoxes({Upgrade(false, wxID_YES), kGameRunning, Later(false)}, [&] { Check(); });
    EXPECT_EQ(Requests(), (std::vector<std::string>{std::string(zv::caos::kInstallProbe)}));
    EXPECT_EQ(Tip(ID_UPDATE), "Update the Zorvani files");
    EXPECT_TRUE(On(ID_UPDATE));
    EXPECT_TRUE(Installer().m_filesChanged);
    EXPECT_EQ(ReadList(), list);

    // Once the game is shut down the tool installs; the script update stays out of
    // reach until then.
    StopEngine();
    ExpectBoxes({Upgrade(false, wxID_YES),
                 {"Success", "Patched the files successfully :)", kOk, wxICON_NONE}},
                [&] { Command(ID_UPDATE); });
    EXPECT_FALSE(Installer().m_filesChanged);
    EXPECT_EQ(zvtest::TempDir::Read(Game("Catalogue/zorvani.catalogue")), "catalogue");
}

TEST_F(StartupCheckTest, FailedFirstInstallationReportsAndWritesTheScriptSection)
{
    AddOn();
    std::filesystem::remove(Game("Sounds"));
    ExpectBoxes({Upgrade(true, wxID_YES),
                 {"Failed Update",
                  "Failed to update following files:\n  zorvani_hum.wav\nBefore these files are "
                  "not updated the scripts\ncannot be updated either! Please check if those\nfiles "
                  "are probably writeprotected.",
                  kOk, wxICON_WARNING}},
                [&] { Check(); });
    EXPECT_EQ(Tip(ID_UPDATE), "Install the Zorvani");
    EXPECT_TRUE(Installer().m_firstInstall);
    EXPECT_TRUE(Installer().m_filesChanged);
    EXPECT_EQ(ReadList(), ListImage({{"zorvani.catalogue", 1000}}, {{"drones.cos", 3000, {}}}));
}

// At start a changed script file loses its worlds, so the update offers it again.
TEST_F(StartupCheckTest, ChangedScriptFileIsInNoWorldAfterTheStart)
{
    AddOn();
    WriteList(ListImage({{"zorvani.catalogue", 1000}, {"zorvani_hum.wav", 1001}},
                        {{"drones.cos", 2999, {"cube ship"}}}));
    ExpectBoxes({}, [&] { Check(); });
    EXPECT_EQ(ReadList(), ListImage({{"zorvani.catalogue", 1000}, {"zorvani_hum.wav", 1001}},
                                    {{"drones.cos", 3000, {}}}));
}

struct ScriptUpdateCase
{
    const char* label;
    const char* world; // "Startup": none loaded
    bool polling;
    ExpectedBox box;
    std::vector<std::string> recorded; // the script file's worlds afterwards
};

void PrintTo(const ScriptUpdateCase& c, std::ostream* os)
{
    *os << c.label;
}

class ScriptUpdate : public StartupCheckTest, public ::testing::WithParamInterface<ScriptUpdateCase>
{
};

// With nothing to install the tool updates the loaded world's scripts, the poll held
// off meanwhile and started again only if it was running.
TEST_P(ScriptUpdate, RunsWithThePollHeldOff)
{
    const ScriptUpdateCase& c = GetParam();
    AddOn();
    WriteList(ListImage(InstalledData(), {{"drones.cos", 3000, {}}}));
    ExpectBoxes({}, [&] { Check(); });
    StartEngineWithWorld(c.world);
    if (c.polling)
        Timer().Start(2500, wxTIMER_CONTINUOUS);
    else
        Timer().Stop();

    ExpectedBox box = c.box;
    box.whileShown = PollStopped();
    ExpectBoxes({box}, [&] { Command(ID_UPDATE); });
    if (c.polling)
        ExpectPollAtOnce();
    else
        EXPECT_FALSE(Timer().IsRunning());
    EXPECT_EQ(ReadList(), ListImage(InstalledData(), {{"drones.cos", 3000, c.recorded}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptUpdate,
    ::testing::Values(
        ScriptUpdateCase{"Succeeds",
                         "Cube Ship",
                         true,
                         {"Update status", "Update successful!", kOk, wxICON_INFORMATION},
                         {"cube ship"}},
        ScriptUpdateCase{"FailsWithoutAWorld",
                         "Startup",
                         true,
                         {"Update error",
                          "Update failed!\nPlease try again or remove the\nZorvani from this ship "
                          "and\nassimilate it again.",
                          kOk, wxICON_ERROR},
                         {}},
        ScriptUpdateCase{"LeavesAStoppedPollStopped",
                         "Cube Ship",
                         false,
                         {"Update status", "Update successful!", kOk, wxICON_INFORMATION},
                         {"cube ship"}}),
    [](const ::testing::TestParamInfo<ScriptUpdateCase>& info)
    { return std::string(info.param.label); });

// A long install shows which file of how many is being copied; a quick one shows
// nothing.
TEST_F(StartupCheckTest, CopyProgressAppearsOnlyOnceCopyingTakesAWhile)
{
    {
        CopyProgress quick(m_frame, 60000);
        quick.Copying(1, 2, "a.catalogue");
        quick.Copying(2, 2, "b.catalogue");
        EXPECT_EQ(quick.Dialog(), nullptr);
    }
    CopyProgress slow(m_frame, 0);
    slow.Copying(1, 3, "a.catalogue");
    ASSERT_NE(slow.Dialog(), nullptr);
    EXPECT_EQ(slow.Dialog()->GetRange(), 3);
    EXPECT_EQ(slow.Dialog()->GetValue(), 0);
    EXPECT_EQ(slow.Dialog()->GetMessage(), "Copying file 1 of 3:\na.catalogue");
    slow.Copying(3, 3, "c.catalogue");
    EXPECT_EQ(slow.Dialog()->GetValue(), 2);
    EXPECT_EQ(slow.Dialog()->GetMessage(), "Copying file 3 of 3:\nc.catalogue");
}

} // namespace
