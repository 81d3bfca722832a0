// Installing the add-on into a game folder where every name already exists, so
// every original is kept in backup/ first, against cp of the originals into a
// backup folder plus cp of the add-on's files over them. The two take turns in
// one run, and the one that goes first changes every round, so a busy spell of
// the machine or a warm cache falls on both alike. The counters are the figures:
// the median of each, its spread (lowest and highest round), the ratio of the
// medians, and how many kept copies share the original's bytes on the disk.
//
// Argument: 0 puts the client folder beside the game, in a fresh temporary folder
// ($TMPDIR or /tmp), as on a player's Linux machine where both lie below the home
// folder: the backup gives each original a second name (a hard link) rather than
// copying it. 1 puts the client folder in /dev/shm, another file system, where
// every original is copied, as on Windows: for comparison, since the digests then
// read every byte once more and each replaced game file is a new file where cp
// rewrites the old one. The cp side copies between the same folders as the
// installation. Set: --benchmark_filter.
#include "install/file_installer.h"
#include "install/game_directories.h"
#include "install/game_paths.h"
#include "support/child_process.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

constexpr int kRounds = 8;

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

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n == 0 ? 0 : n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

void BM_InstallOverOriginalsAgainstCp(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Workspace ws(state.range(0) == 1);
    const auto commands = CpCommands(ws);
    zvtest::ScriptedPrompts prompts; // nothing is asked when all goes well

    auto install = [&]() -> double
    {
        ws.Fresh();
        FileInstaller installer(prompts);
        installer.Scan();
        wxArrayString failed;
        const auto t0 = Clock::now();
        const bool installed = installer.InstallFiles(failed);
        const auto t1 = Clock::now();
        if (!installed)
            state.SkipWithError("installation failed");
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    };
    auto cp = [&]() -> double
    {
        ws.Fresh();
        for (const auto& [folder, kind] : ws.backupOf)
            fs::create_directories(ws.client / "cp-backup" / kind);
        const auto t0 = Clock::now();
        for (const auto& command : commands)
            if (zvtest::Run(command).status != 0)
                state.SkipWithError("cp failed");
        const auto t1 = Clock::now();
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    };

    std::vector<double> installs, cps;
    std::size_t kept = 0, linked = 0;
    for (auto _ : state)
    {
        // Turns: install first in even rounds, cp first in odd ones.
        if (installs.size() % 2 == 0)
        {
            installs.push_back(install());
            ws.CountKept(kept, linked);
            cps.push_back(cp());
        }
        else
        {
            cps.push_back(cp());
            installs.push_back(install());
            ws.CountKept(kept, linked);
        }
        if (kept != ws.fileCount)
            state.SkipWithError("not every original was kept");
    }
    const double installMs = Median(installs), cpMs = Median(cps);
    state.counters["install_ms"] = installMs;
    state.counters["install_min"] = *std::min_element(installs.begin(), installs.end());
    state.counters["install_max"] = *std::max_element(installs.begin(), installs.end());
    state.counters["cp_ms"] = cpMs;
    state.counters["cp_min"] = *std::min_element(cps.begin(), cps.end());
    state.counters["cp_max"] = *std::max_element(cps.begin(), cps.end());
    state.counters["ratio"] = cpMs > 0 ? installMs / cpMs : 0;
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["kept_as_links"] = static_cast<double>(linked);
    g_programDir.clear();
    g_gameDir.clear();
}

BENCHMARK(BM_InstallOverOriginalsAgainstCp)
    ->ArgName("client_elsewhere")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    DropLog* log = new DropLog;
    delete wxLog::SetActiveTarget(log);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxLog::SetActiveTarget(nullptr);
    delete log;
    return 0;
}
