// Installing the add-on into a game folder where every name already exists, so
// every original is kept in backup/ first, against cp of the originals into a
// backup folder plus cp of the add-on's files over them, in the same run. The
// files live in a fresh temporary folder ($TMPDIR or /tmp), never in the tree.
//
// Medians of the run and their ratio at the end. Set: --benchmark_repetitions.
#include "install/file_installer.h"
#include "install/game_directories.h"
#include "install/game_paths.h"
#include "support/child_process.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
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
    // Per game folder, the add-on's files that go there.
    std::map<std::string, std::vector<std::string>> byFolder;
    std::map<std::string, std::string> backupOf;

    Workspace()
    {
        fs::path files = root / "client" / "files";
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
        };
        for (int i = 0; i < 2000; ++i)
            add("file" + std::to_string(i) + kKinds[i % 8].extension, kKinds[i % 8],
                1024 + source() % 7168);
        for (int i = 0; i < 5; ++i)
            add("big" + std::to_string(i) + ".wav", kKinds[2], 20u << 20);
        g_programDir = wxString(root / "client");
        g_gameDir = wxString(root / "game");
    }

    // The game with its own files under every name; no list, no backup.
    void Fresh()
    {
        fs::remove_all(root / "game");
        fs::remove_all(root / "client" / "backup");
        fs::remove_all(root / "cp-backup");
        fs::remove(root / "client" / "filelist.hxl");
        fs::copy(root / "originals", root / "game", fs::copy_options::recursive);
    }
};

Workspace& Shared()
{
    static Workspace ws;
    return ws;
}

void BM_InstallOverOriginals(benchmark::State& state)
{
    Workspace& ws = Shared();
    zvtest::ScriptedPrompts prompts; // nothing is asked when all goes well
    for (auto _ : state)
    {
        state.PauseTiming();
        ws.Fresh();
        FileInstaller installer(prompts);
        installer.Scan();
        ::sync();
        state.ResumeTiming();
        wxArrayString failed;
        if (!installer.InstallFiles(failed))
            state.SkipWithError("installation failed");
    }
}
BENCHMARK(BM_InstallOverOriginals)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// cp of the originals into a backup folder per kind, then cp of the add-on's files
// over them: the same bytes moved as the installation moves, without the records.
void BM_CpOriginalsAndFiles(benchmark::State& state)
{
    Workspace& ws = Shared();
    std::vector<std::vector<std::string>> commands;
    for (const auto& [folder, names] : ws.byFolder)
    {
        std::vector<std::string> keep = {"/bin/cp", "--"}, install = {"/bin/cp", "--"};
        for (const std::string& name : names)
        {
            keep.push_back((ws.root / "game" / folder / name).string());
            install.push_back((ws.root / "client" / "files" / name).string());
        }
        keep.push_back((ws.root / "cp-backup" / ws.backupOf[folder]).string() + "/");
        install.push_back((ws.root / "game" / folder).string() + "/");
        commands.push_back(keep);
        commands.push_back(install);
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        ws.Fresh();
        for (const auto& [folder, kind] : ws.backupOf)
            fs::create_directories(ws.root / "cp-backup" / kind);
        ::sync();
        state.ResumeTiming();
        for (const auto& command : commands)
            if (zvtest::Run(command).status != 0)
                state.SkipWithError("cp failed");
    }
}
BENCHMARK(BM_CpOriginalsAndFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The console's table, and the medians of the run with their ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if ((median || single) && !run.error_occurred)
                m_ms[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void PrintSummary() const
    {
        auto install = m_ms.find("BM_InstallOverOriginals");
        auto cp = m_ms.find("BM_CpOriginalsAndFiles");
        if (install == m_ms.end() || cp == m_ms.end() || cp->second <= 0)
            return;
        std::printf("\nMedians of this run: install over originals %.0f ms, cp of originals and "
                    "files %.0f ms; ratio %.3f\n",
                    install->second, cp->second, install->second / cp->second);
    }

  private:
    std::map<std::string, double> m_ms;
};

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    DropLog* log = new DropLog;
    delete wxLog::SetActiveTarget(log);
    // Defaults first, so that the same options on the command line win.
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=7";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    for (std::string* d : {&repetitions, &aggregates, &interleave})
        args.push_back(d->data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    wxLog::SetActiveTarget(nullptr);
    delete log;
    return 0;
}
