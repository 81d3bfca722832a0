// Installing the add-on into a game folder where every name already exists, so
// every original is kept in backup/ first, against cp of the originals into a
// backup folder plus cp of the add-on's files over them. The two take turns in
// one run, and the one that goes first changes every round, so a busy spell of
// the machine or a warm cache falls on both alike. Each case prints the medians
// with their range (lowest and highest round), the rounds' ratios, and how many
// kept copies share the original's bytes on the disk; last the ratio against
// its target.
//
// Two cases, one after the other. The client folder beside the game, in a fresh
// temporary folder ($TMPDIR or /tmp), as on a player's Linux machine where both
// lie below the home folder: the backup gives each original a second name (a
// hard link) rather than copying it. Then the client folder in /dev/shm, another
// file system, where every original is copied, as on Windows: for comparison
// only, since the digests then read every byte once more and each replaced game
// file is a new file where cp rewrites the old one. The cp side copies between
// the same folders as the installation.
//
//   ZORVANI_BENCH_ROUNDS=N     rounds of each case (default 8)
#include "bench_support.h"
#include "install/file_installer.h"
#include "install/game_directories.h"
#include "install/game_paths.h"
#include "support/child_process.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <wx/init.h>
#include <wx/log.h>

namespace fs = std::filesystem;

namespace
{

// Each kind with the game's folder it goes to and its folder below backup/.
struct Kind
{
    const char* extension;
    const char* gameFolder;
    const char* backupFolder;
};
const Kind kKinds[] = {
    {".c16", "Images", "Images"},           {".s16", "Images", "Images"},
    {".wav", "Sounds", "Sounds"},           {".catalogue", "Catalogue", "Catalogue"},
    {".gen", "Genetics", "Genetics"},       {".agents", "My Agents", "ResourceFiles"},
    {".blk", "Backgrounds", "Backgrounds"}, {".att", "Body Data", "BodyData"},
};

class DropLog : public wxLog
{
  protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

void WriteFile(const fs::path& path, std::size_t size, std::mt19937& random)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The benchmark add-on (2,000 small files of 1 to 8 KB, five of 20 MB) and, under
// every one of its names, a game file of the same size with other bytes.
struct Workspace
{
    zvtest::TempDir dir;
    fs::path root = dir.path();
    // The client's folder: beside the game, or on another file system.
    std::unique_ptr<zvtest::TempDir> elsewhere;
    fs::path client;
    // Per game folder, the add-on's files that go there.
    std::map<std::string, std::vector<std::string>> byFolder;
    std::map<std::string, std::string> backupOf;
    std::size_t fileCount = 0;
    // The game's files as Fresh left them, by device and inode.
    std::set<std::pair<dev_t, ino_t>> originals;

    explicit Workspace(bool clientElsewhere)
    {
        if (clientElsewhere && fs::is_directory("/dev/shm"))
            elsewhere = std::make_unique<zvtest::TempDir>(fs::path("/dev/shm"));
        client = (elsewhere ? elsewhere->path() : root) / "client";
        fs::path files = client / "files";
        fs::create_directories(files);
        for (int i = 0; i < GameFolderCount; ++i)
            fs::create_directories(root / "originals" /
                                   GameDirectories::DefaultName(GameFolder(i)));
        std::mt19937 source(42), game(7);
        auto add = [&](const std::string& name, const Kind& kind, std::size_t size)
        {
            WriteFile(files / name, size, source);
            WriteFile(root / "originals" / kind.gameFolder / name, size, game);
            byFolder[kind.gameFolder].push_back(name);
            backupOf[kind.gameFolder] = kind.backupFolder;
            ++fileCount;
        };
        for (int i = 0; i < 2000; ++i)
            add("file" + std::to_string(i) + kKinds[i % 8].extension, kKinds[i % 8],
                1024 + source() % 7168);
        for (int i = 0; i < 5; ++i)
            add("big" + std::to_string(i) + ".wav", kKinds[2], 20u << 20);
    }

    // The game with its own files under every name; no list, no backup.
    void Fresh()
    {
        fs::remove_all(root / "game");
        fs::remove_all(client / "backup");
        fs::remove_all(client / "cp-backup");
        fs::remove(client / "filelist.hxl");
        fs::remove(client / "filelist.tmp");
        fs::copy(root / "originals", root / "game", fs::copy_options::recursive);
        g_programDir = wxString(client.string());
        g_gameDir = wxString((root / "game").string());
        originals.clear();
        for (const auto& entry : fs::recursive_directory_iterator(root / "game"))
        {
            struct stat info;
            if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0)
                originals.insert({info.st_dev, info.st_ino});
        }
        ::sync();
    }

    // The kept copies below backup/ and how many of them are the game's own files
    // under a second name rather than copies.
    void CountKept(std::size_t& kept, std::size_t& linked) const
    {
        kept = linked = 0;
        for (const auto& entry : fs::recursive_directory_iterator(client / "backup"))
        {
            if (!entry.is_regular_file() || entry.path().filename() == "manifest")
                continue;
            ++kept;
            struct stat info;
            if (::stat(entry.path().c_str(), &info) == 0 &&
                originals.count({info.st_dev, info.st_ino}))
                ++linked;
        }
    }
};

// The commands of the cp side: per game folder, cp of the originals into a backup
// folder of their kind, then cp of the add-on's files over them.
std::vector<std::vector<std::string>> CpCommands(const Workspace& ws)
{
    std::vector<std::vector<std::string>> commands;
    for (const auto& [folder, names] : ws.byFolder)
    {
        std::vector<std::string> keep = {"/bin/cp", "--"}, install = {"/bin/cp", "--"};
        for (const std::string& name : names)
        {
            keep.push_back((ws.root / "game" / folder / name).string());
            install.push_back((ws.client / "files" / name).string());
        }
        keep.push_back((ws.client / "cp-backup" / ws.backupOf.at(folder)).string() + "/");
        install.push_back((ws.root / "game" / folder).string() + "/");
        commands.push_back(keep);
        commands.push_back(install);
    }
    return commands;
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures
{
    const char* where = "";
    zvbench::Turns turns; // the installation against cp
    std::size_t files = 0, kept = 0, linked = 0;
};

bool InstallOverOriginalsAgainstCp(bool clientElsewhere, int rounds, Figures& f)
{
    Workspace ws(clientElsewhere);
    const auto commands = CpCommands(ws);
    zvtest::ScriptedPrompts prompts; // nothing is asked when all goes well
    f.files = ws.fileCount;
    f.where = ws.elsewhere ? "on another file system (/dev/shm)" : "beside the game";

    auto install = [&]() -> double
    {
        ws.Fresh();
        FileInstaller installer(prompts);
        installer.Scan();
        wxArrayString failed;
        const auto t0 = Clock::now();
        const bool installed = installer.InstallFiles(failed);
        const double ms = Ms(Clock::now() - t0);
        if (!installed)
        {
            std::fprintf(stderr, "backup_bench: the installation failed\n");
            return -1;
        }
        ws.CountKept(f.kept, f.linked);
        if (f.kept != ws.fileCount)
        {
            std::fprintf(stderr, "backup_bench: %zu of %zu originals were kept\n", f.kept,
                         ws.fileCount);
            return -1;
        }
        return ms;
    };
    auto cp = [&]() -> double
    {
        ws.Fresh();
        for (const auto& [folder, kind] : ws.backupOf)
            fs::create_directories(ws.client / "cp-backup" / kind);
        const auto t0 = Clock::now();
        for (const auto& command : commands)
            if (zvtest::Run(command).status != 0)
            {
                std::fprintf(stderr, "backup_bench: cp failed\n");
                return -1;
            }
        return Ms(Clock::now() - t0);
    };

    const bool measured = zvbench::TakeTurns(rounds, install, cp, f.turns);
    g_programDir.clear();
    g_gameDir.clear();
    return measured;
}

void PrintCase(const Figures& f)
{
    std::printf("client folder %s\n", f.where);
    zvbench::PrintFigure("installation, every original kept", zvbench::SpreadOf(f.turns.client),
                         "ms");
    zvbench::PrintFigure("cp of the originals, then of the files", zvbench::SpreadOf(f.turns.floor),
                         "ms");
    zvbench::PrintFigure("installation / cp, each round", zvbench::SpreadOf(f.turns.ratio), "x");
    std::printf("  %-44s %9zu of %zu\n", "originals kept", f.kept, f.files);
    std::printf("  %-44s %9zu of %zu\n", "  kept as a second name (hard link)", f.linked, f.kept);
}

} // namespace

int main()
{
    wxInitializer wx;
    DropLog* log = new DropLog;
    delete wxLog::SetActiveTarget(log);
    const int rounds = zvbench::Rounds(8);
    Figures beside, elsewhere;
    const bool measured = InstallOverOriginalsAgainstCp(false, rounds, beside) &&
                          InstallOverOriginalsAgainstCp(true, rounds, elsewhere);
    wxLog::SetActiveTarget(nullptr);
    delete log;
    if (!measured)
        return 1;

    std::printf("backup_bench: 2,000 files of 1 to 8 kB and five of 20 MB over the game's own, "
                "%d rounds, medians in ms (smallest to largest)\n",
                rounds);
    PrintCase(elsewhere);
    PrintCase(beside);
    // The other file system's case has no target: it is there to compare.
    const double ratio = zvbench::Median(beside.turns.ratio);
    zvbench::PrintRatio("installation against cp, beside the game", ratio, "<= 1.15",
                        ratio <= 1.15);
    return 0;
}
