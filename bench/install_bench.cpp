// How the scan and the update grow with the file count; then installing the
// add-on's files into a fresh game folder, the scan included, against cp of the
// same files into the same eight folders, the two taking turns (the median of
// seven rounds). The files live in a fresh temporary folder ($TMPDIR or /tmp),
// never in the tree.
//
//   ZORVANI_BENCH_ROUNDS=N     rounds of the comparison (default 7)
#include "bench_support.h"
#include "install/file_installer.h"
#include "install/game_directories.h"
#include "install/game_paths.h"
#include "support/child_process.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <wx/init.h>
#include <wx/log.h>

namespace fs = std::filesystem;

namespace
{

const char* const kKinds[] = {".c16", ".s16",    ".wav", ".catalogue",
                              ".gen", ".agents", ".blk", ".att"};

// Log lines are built as in the client but go nowhere.
class DropLog : public wxLog
{
  protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

// A client folder with its source folder, removed with the workspace.
struct Workspace
{
    zvtest::TempDir dir;
    fs::path root = dir.path();
    Workspace() { fs::create_directories(root / "client" / "files"); }
};

void WriteFile(const fs::path& path, std::size_t size, std::mt19937& random)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// count small files of 1 to 8 KB and big files of 20 MB.
void FillSource(const fs::path& files, int count, int big)
{
    std::mt19937 random(42);
    char overlay[32];
    for (int i = 0; i < count; ++i)
    {
        // Every eighth is an overlay picture, which has a folder of its own.
        std::snprintf(overlay, sizeof overlay, "over_%04d.s16", i);
        const std::string name =
            i % 8 == 1 ? std::string(overlay) : "file" + std::to_string(i) + kKinds[i % 8];
        WriteFile(files / name, 1024 + random() % 7168, random);
    }
    for (int i = 0; i < big; ++i)
        WriteFile(files / ("big" + std::to_string(i) + ".wav"), 20u << 20, random);
}

void FreshGame(const fs::path& game)
{
    fs::remove_all(game);
    for (int i = 0; i < GameFolderCount; ++i)
        fs::create_directories(game / GameDirectories::DefaultName(GameFolder(i)));
}

Workspace& BigSource()
{
    static Workspace ws;
    static bool filled = (FillSource(ws.root / "client" / "files", 2000, 5), true);
    (void)filled;
    return ws;
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A fresh installation, the scan included: what the player waits for at the
// first start.
double InstallOnce(Workspace& ws)
{
    FreshGame(ws.root / "game");
    fs::remove(ws.root / "client" / "filelist.hxl");
    zvtest::ScriptedPrompts prompts; // nothing is asked when all goes well
    const auto t0 = Clock::now();
    FileInstaller installer(prompts);
    installer.Scan();
    wxArrayString failed;
    const bool installed = installer.InstallFiles(failed);
    const double ms = Ms(Clock::now() - t0);
    return installed ? ms : -1;
}

// The same files put where the installer puts them, by one cp for each of the
// eight folders.
double CopyOnce(Workspace& ws, const std::vector<std::vector<std::string>>& commands)
{
    FreshGame(ws.root / "game");
    const auto t0 = Clock::now();
    for (const std::vector<std::string>& command : commands)
        if (zvtest::Run(command).status != 0)
            return -1;
    return Ms(Clock::now() - t0);
}

// The installer and cp take turns.
bool InstallAgainstCp(int rounds)
{
    Workspace& ws = BigSource();
    g_programDir = wxString(ws.root / "client");
    g_gameDir = wxString(ws.root / "game");
    FreshGame(ws.root / "game");
    const GameDirectories folders = GameDirectories::Read();
    std::map<std::string, std::vector<std::string>> byFolder;
    for (const auto& entry : fs::directory_iterator(ws.root / "client" / "files"))
    {
        const wxString folder = folders.FolderFor(entry.path().filename().string());
        byFolder[folder.ToStdString()].push_back(entry.path().string());
    }
    std::vector<std::vector<std::string>> commands;
    for (const auto& [folder, files] : byFolder)
    {
        std::vector<std::string> command = {"/bin/cp", "-t", folder, "--"};
        command.insert(command.end(), files.begin(), files.end());
        commands.push_back(std::move(command));
    }
    if (commands.size() != 8)
    {
        std::fprintf(stderr, "install_bench: the files go to %zu folders, not eight\n",
                     commands.size());
        return false;
    }

    zvbench::Turns turns;
    if (!zvbench::TakeTurns(
            rounds, [&] { return InstallOnce(ws); }, [&] { return CopyOnce(ws, commands); }, turns))
    {
        std::fprintf(stderr, "install_bench: the installation or cp failed\n");
        return false;
    }
    std::printf("install_bench: 2,000 files of 1 to 8 kB and five of 20 MB into eight folders, "
                "%d rounds, medians in ms (smallest to largest)\n",
                rounds);
    zvbench::PrintTurns(turns, "installation, scan included", "cp into the same eight folders",
                        "installation against cp", "<= 1.1", 1.1);
    return true;
}

// A source folder of n small files, installed once so the list matches it.
struct Installed
{
    Workspace ws;
    explicit Installed(int n)
    {
        FillSource(ws.root / "client" / "files", n, 0);
        FreshGame(ws.root / "game");
        Use();
        zvtest::ScriptedPrompts prompts; // nothing is asked when all goes well
        FileInstaller installer(prompts);
        installer.Scan();
        wxArrayString failed;
        installer.InstallFiles(failed);
    }
    void Use()
    {
        g_programDir = wxString(ws.root / "client");
        g_gameDir = wxString(ws.root / "game");
    }
};

void BM_Scan(benchmark::State& state)
{
    Installed installed(static_cast<int>(state.range(0)));
    installed.Use();
    zvtest::ScriptedPrompts prompts; // nothing is asked when all goes well
    for (auto _ : state)
    {
        FileInstaller installer(prompts);
        installer.Scan();
        benchmark::DoNotOptimize(installer.m_filesChanged);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Scan)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The update branch with one changed file: the cost is the list work, not copying.
void BM_UpdateOneChanged(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    Installed installed(n);
    installed.Use();
    fs::path changed = installed.ws.root / "client" / "files" / "file0.c16";
    zvtest::ScriptedPrompts prompts; // nothing is asked when all goes well
    for (auto _ : state)
    {
        state.PauseTiming();
        fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::seconds(1));
        FileInstaller installer(prompts);
        installer.Scan();
        state.ResumeTiming();
        wxArrayString failed;
        if (!installer.m_filesChanged || !installer.InstallFiles(failed))
            state.SkipWithError("nothing to update");
    }
}
BENCHMARK(BM_UpdateOneChanged)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    DropLog* log = new DropLog;
    delete wxLog::SetActiveTarget(log);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Last, so its ratio is the last line.
    const bool compared = InstallAgainstCp(zvbench::Rounds(7));
    wxLog::SetActiveTarget(nullptr);
    delete log;
    return compared ? 0 : 1;
}
