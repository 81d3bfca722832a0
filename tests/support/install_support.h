// Shared pieces of the installation tests: a client and game folder per test,
// and file list images built by hand.
#pragma once

#include "install/file_installer.h"
#include "install/game_paths.h"
#include "support/captured_log.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include <wx/log.h>

namespace zvtest
{

using zvtest::CapturedLog;

// The bytes of a file list, built from the format table without the code under test.
struct ListData
{
    std::string name;
    std::int32_t stamp;
};
struct ListScript
{
    std::string name;
    std::int32_t stamp;
    std::vector<std::string> worlds;
};
std::string Le32(std::int32_t v);
std::string ListImage(const std::vector<ListData>& data, const std::vector<ListScript>& scripts);
std::string ScriptSectionImage(const std::vector<ListScript>& scripts);

// Every folder and file below root with the bytes of each file: folders are keyed
// with a trailing "/", so an extra or missing one shows as well as a file.
using TreeImage = std::map<std::string, std::string>;
TreeImage ImageOf(const std::filesystem::path& root);

// A client folder (with its source folder "files") and a game folder with the
// default target folders, set as g_programDir and g_gameDir.
class InstallFixture
{
  public:
    InstallFixture();
    ~InstallFixture();

    // Writes a source file with the given stamp (modification time).
    void AddSource(const std::string& name, const std::string& bytes, std::int32_t stamp);
    void WriteList(const std::string& bytes);
    std::string ReadList() const;
    bool ListExists() const;
    bool TempExists() const;
    // relative is written with "/"; the path has the platform's separator, as
    // the client's own joins do.
    std::filesystem::path Game(const std::string& relative) const
    {
        return (m_dir.path() / "game" / relative).make_preferred();
    }
    std::filesystem::path Client(const std::string& relative) const
    {
        return (m_dir.path() / "client" / relative).make_preferred();
    }

    // Source files in the order the folder listing returns them.
    std::vector<std::string> Listing() const;

    TempDir m_dir;
};

} // namespace zvtest
