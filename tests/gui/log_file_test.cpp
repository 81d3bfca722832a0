// The log kept in the client's folder: every line of the pane, dated, and one
// older file once it has grown past its limit.
#include "app/log_file.h"
#include "window_fixture.h"

#include <regex>
#include <string>
#include <wx/datetime.h>

namespace
{

namespace fs = std::filesystem;

TEST(LogFile, AppendsDatedLinesAndKeepsOneOlderFile)
{
    zvtest::TempDir dir;
    const fs::path path = dir.path() / "zorvani.log";
    LogFile log(path.string(), 100);
    const wxLongLong_t noon = wxDateTime(17, wxDateTime::Dec, 2026, 12, 0, 5).GetValue().GetValue();

    log.Write("first", noon);
    log.Write(wxString::FromUTF8("second \xc3\xa9"), noon);
    const std::string firstTwo = zvtest::TempDir::Read(path);
    EXPECT_EQ(firstTwo, "2026-12-17 12:00:05 first\n2026-12-17 12:00:05 second \xc3\xa9\n");

    // The next line would take the file past 100 bytes: the file becomes the
    // older one and a new file begins with the line.
    log.Write(std::string(40, 'x'), noon);
    EXPECT_EQ(zvtest::TempDir::Read(path.string() + ".1"), firstTwo);
    EXPECT_EQ(zvtest::TempDir::Read(path), "2026-12-17 12:00:05 " + std::string(40, 'x') + "\n");

    // Only one older file is kept.
    log.Write(std::string(40, 'y'), noon);
    EXPECT_EQ(zvtest::TempDir::Read(path.string() + ".1"),
              "2026-12-17 12:00:05 " + std::string(40, 'x') + "\n");
    EXPECT_FALSE(fs::exists(path.string() + ".2"));
}

class PaneLogFile : public guitest::WindowFixture
{
};

TEST_F(PaneLogFile, EveryLineOfThePaneGoesToTheClientsFolder)
{
    wxLogMessage("Connected to Docking Station");
    wxLogMessage("%s", "a line with %s in it");
    wxLog::FlushActive();
    const std::string kept = zvtest::TempDir::Read(m_dirs.path() / "client" / "zorvani.log");
    const std::regex dated("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Connected to Docking "
                           "Station\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d a line with %s in "
                           "it\n");
    EXPECT_TRUE(std::regex_search(kept, dated)) << kept;
    EXPECT_NE(Log().find("a line with %s in it"), std::string::npos) << "the pane shows it too";
}

} // namespace
