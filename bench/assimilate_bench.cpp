// Assimilating an add-on of 200 event scripts (20 COS files of ten scripts, each
// file with install and remove parts) into the engine stand-in in a second
// process, against the same texts sent as bare Execute round trips in the same
// run. Assimilate and the bare round trips take turns, so a busy machine slows
// both alike; the counters give the median of each and their ratio. The client's
// own work (reading, parsing, cutting, recording the world) is what the ratio
// shows above 1.
//
// Arguments: 0 puts the client folder in $TMPDIR (or /tmp), where recording the
// world waits for the disk; 1 puts it in /dev/shm, where it does not.
#include "game/caos_connection.h"
#include "game/caos_texts.h"
#include "game/game_link.h"
#include "install/file_installer.h"
#include "install/game_paths.h"
#include "platform/text_bytes.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#include <wx/init.h>
#include <wx/log.h>

namespace fs = std::filesystem;

namespace
{

constexpr int kFiles = 20;
constexpr int kScriptsPerFile = 10;

// Log lines are built as in the client but go nowhere.
class DropLog : public wxLog
{
  protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

// A COS file laid out as add-on authors write them: comments, an install script,
// event scripts of a few lines, a remove script.
std::string CosFile(int file)
{
    const std::string species = std::to_string(31000 + file);
    std::string text = "* Generated add-on file " + std::to_string(file) + "\r\n\r\niscr\r\n";
    text += "    setv game \"bench_" + std::to_string(file) + "\" 1\r\n";
    text += "    setv va00 0\r\n    reps 3\r\n        addv va00 1\r\n    repe\r\nendm\r\n\r\n";
    for (int event = 0; event < kScriptsPerFile; ++event)
    {
        text += "* Event " + std::to_string(event) + "\r\n";
        text += "scrp 2 13 " + species + " " + std::to_string(event) + "\r\n";
        text += "    setv ov00 " + std::to_string(event) + "\r\n";
        text += "    addv ov00 1\r\n";
        text += "    doif ov00 gt 5\r\n        setv ov01 0\r\n        outs \"a \\\"quoted\\\" "
                "text\"\r\n    else\r\n        setv ov01 1\r\n    endi\r\nendm\r\n\r\n";
    }
    text += "rscr\r\n";
    for (int event = 0; event < kScriptsPerFile; ++event)
        text += "    scrx 2 13 " + species + " " + std::to_string(event) + "\r\n";
    text += "    setv game \"bench_" + std::to_string(file) + "\" 0\r\nendm\r\n";
    return text;
}

// The client folder with the add-on's script files and a list that records them
// for no world yet, as the first start leaves it.
struct ClientFolder
{
    explicit ClientFolder(bool inMemory)
        : dir(inMemory && fs::is_directory("/dev/shm") ? zvtest::TempDir(fs::path("/dev/shm"))
                                                       : zvtest::TempDir())
    {
        fs::create_directories(dir.path() / "files");
        for (int file = 0; file < kFiles; ++file)
            dir.Write("files/addon" + std::to_string(file) + ".cos", CosFile(file));
        g_programDir = wxString(dir.str());
        FileInstaller first(prompts);
        first.Scan();
        wxArrayString failed;
        first.InstallFiles(failed);
        first.SyncScriptSection();
    }
    ~ClientFolder() { g_programDir.clear(); }

    zvtest::TempDir dir;
    zvtest::ScriptedPrompts prompts; // nothing is asked when all goes well
};

double Median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

void BM_AssimilateAgainstBareExecutes(benchmark::State& state)
{
    ClientFolder client(state.range(0) == 1);
    zvtest::ChildProcess engine;
    zvtest::ChildOptions options;
    options.args = {ENGINE_SIM_PATH, "--log", "/dev/null", "--fixed-clock"};
    if (!engine.Start(options) || !engine.WaitForLine("ready"))
    {
        state.SkipWithError("the engine stand-in did not start");
        return;
    }

    FileInstaller installer(client.prompts);
    installer.Scan();
    GameLink link;
    CaosConnection bare(kGameName);
    wxString reply;
    if (!bare.Execute("zvsim wrld \"Bench Ship\"", reply))
    {
        state.SkipWithError("the engine stand-in did not answer");
        return;
    }

    // The texts Assimilate sends, in its order, built once.
    wxString installText, eventText;
    installer.CollectScripts(installText, eventText);
    std::vector<wxString> texts = {zv::FromBytes(zv::caos::kWorldName)};
    for (const wxString& request : FileInstaller::SplitEventScripts(eventText))
        texts.push_back(request);
    texts.push_back(zv::FromBytes(zv::caos::kAssimilatedMark));
    texts.push_back(installText);
    if (texts.size() != 1 + kFiles * kScriptsPerFile + 2)
        state.SkipWithError("the add-on was not cut into its event scripts");

    using Clock = std::chrono::steady_clock;
    std::vector<double> assimilations, bares, rewrites;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        const bool assimilated = link.Assimilate(installer);
        const auto t1 = Clock::now();
        for (const wxString& text : texts)
            bare.Execute(text, reply);
        const auto t2 = Clock::now();
        // The share of recording the world alone: the list written and flushed.
        installer.RewriteScriptSection();
        const auto t3 = Clock::now();
        if (!assimilated)
        {
            state.SkipWithError("Assimilate failed");
            break;
        }
        assimilations.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        bares.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        rewrites.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
    const double assimilate = Median(assimilations), round = Median(bares);
    state.counters["assimilate_ms"] = assimilate;
    state.counters["bare_ms"] = round;
    state.counters["ratio"] = round > 0 ? assimilate / round : 0;
    state.counters["requests"] = static_cast<double>(texts.size());
    state.counters["list_write_ms"] = Median(rewrites);

    link.GetConnection()->Disconnect();
    bare.Disconnect();
    engine.Terminate();
    engine.Wait();
}

BENCHMARK(BM_AssimilateAgainstBareExecutes)
    ->ArgName("in_memory")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    zvtest::UseOwnIpcNamespace();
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
