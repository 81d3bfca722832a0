// Installing the add-on's files into a fresh game folder, against cp of the same
// files in the same run; and how the scan and the update grow with the file count.
// The files live in a fresh temporary folder ($TMPDIR or /tmp), never in the tree.
#include "install/file_installer.h"
#include "install/game_directories.h"
#include "install/game_paths.h"
#include "support/child_process.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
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
    for (int i = 0; i < count; ++i)
        WriteFile(files / ("file" + std::to_string(i) + kKinds[i % 8]), 1024 + random() % 7168,
                  random);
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

// Arg 1: the scan of the source folder is timed too; arg 0: the copying alone.
void BM_InstallFresh(benchmark::State& state)
{
    Workspace& ws = BigSource();
    g_programDir = wxString(ws.root / "client");
    g_gameDir = wxString(ws.root / "game");
    zvtest::ScriptedPrompts prompts; // nothing is asked when all goes well
    for (auto _ : state)
    {
        state.PauseTiming();
        FreshGame(ws.root / "game");
        fs::remove(ws.root / "client" / "filelist.hxl");
        FileInstaller installer(prompts);
        if (state.range(0))
            state.ResumeTiming();
        installer.Scan();
        if (!state.range(0))
            state.ResumeTiming();
        wxArrayString failed;
        if (!installer.InstallFiles(failed))
            state.SkipWithError("installation failed");
    }
}
BENCHMARK(BM_InstallFresh)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

void BM_CpFresh(benchmark::State& state)
{
    Workspace& ws = BigSource();
    std::vector<std::string> command = {"/bin/cp", "--"};
    for (const auto& entry : std::filesystem::directory_iterator(ws.root / "client" / "files"))
        command.push_back(entry.path().string());
    command.push_back((ws.root / "game" / "Images").string() + "/");
    for (auto _ : state)
    {
        state.PauseTiming();
        FreshGame(ws.root / "game");
        state.ResumeTiming();
        if (zvtest::Run(command).status != 0)
            state.SkipWithError("cp failed");
    }
}
BENCHMARK(BM_CpFresh)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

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
    wxLog::SetActiveTarget(nullptr);
    delete log;
    return 0;
}
