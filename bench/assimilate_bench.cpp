// Assimilating an add-on of 200 event scripts (20 COS files of ten scripts, each
// file with install and remove parts) into the engine stand-in in a second
// process, against its floor: the same texts sent as bare Execute round trips,
// plus one durable write of the file list's bytes. The two take turns, so a
// busy machine slows both alike. The client's own work (reading and cutting the
// script files, building the texts, recording the world) is what the ratio
// shows above 1.
//
// Once with the client folder in $TMPDIR (or /tmp), where the writes wait for
// the disk, once in /dev/shm, where they do not.
//
//   ZORVANI_BENCH_ROUNDS=N     rounds (default 31)
#include "bench_support.h"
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

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/init.h>
#include <wx/log.h>

namespace fs = std::filesystem;

namespace
{

constexpr int kFiles = 20;
constexpr int kScriptsPerFile = 10;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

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

// The floor's durable write: the same bytes to a file beside the list, flushed
// to the disk, renamed over its last copy and the folder flushed, as any
// program that keeps a file whole through a crash must.
double DurableWrite(const fs::path& folder, const std::string& bytes)
{
    const fs::path temp = folder / "floor.tmp";
    const fs::path kept = folder / "floor.hxl";
    const auto t0 = Clock::now();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ok = fd >= 0 && ::fsync(fd) == 0 && ok;
    ok = fd >= 0 && ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), kept.c_str()) == 0;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ok = dir >= 0 && ::fsync(dir) == 0 && ok;
    if (dir >= 0)
        ::close(dir);
    const double ms = Ms(Clock::now() - t0);
    return ok ? ms : -1;
}

struct Figures
{
    zvbench::Turns turns;            // Assimilate against the floor
    std::vector<double> bare, write; // the floor's two parts
};

// Assimilate and its floor take turns.
bool Measure(bool inMemory, int rounds, Figures& f)
{
    ClientFolder client(inMemory);
    zvtest::ChildProcess engine;
    zvtest::ChildOptions options;
    options.args = {ENGINE_SIM_PATH, "--no-log", "--fixed-clock"};
    if (!engine.Start(options) || !engine.WaitForLine("ready"))
    {
        std::fprintf(stderr, "assimilate_bench: the engine stand-in did not start\n");
        return false;
    }

    FileInstaller installer(client.prompts);
    installer.Scan();
    GameLink link;
    CaosConnection bare(kGameName);
    wxString reply;
    if (!bare.Execute("zvsim wrld \"Bench Ship\"", reply))
    {
        std::fprintf(stderr, "assimilate_bench: the engine stand-in did not answer\n");
        return false;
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
    {
        std::fprintf(stderr, "assimilate_bench: the add-on was not cut into its event scripts\n");
        return false;
    }

    std::string listBytes;
    const auto assimilate = [&]
    {
        const auto t0 = Clock::now();
        const bool done = link.Assimilate(installer);
        const double ms = Ms(Clock::now() - t0);
        if (listBytes.empty())
            listBytes = zvtest::TempDir::Read(client.dir.path() / "filelist.hxl");
        return done ? ms : -1;
    };
    const auto floor = [&]
    {
        const auto t0 = Clock::now();
        for (const wxString& text : texts)
            bare.Execute(text, reply);
        f.bare.push_back(Ms(Clock::now() - t0));
        f.write.push_back(DurableWrite(client.dir.path(), listBytes));
        return f.bare.back() + f.write.back();
    };
    // Once untimed: the list holds the world, as after every later round.
    if (assimilate() < 0 || listBytes.empty())
    {
        std::fprintf(stderr, "assimilate_bench: Assimilate failed\n");
        return false;
    }
    const bool measured = zvbench::TakeTurns(
        rounds, assimilate,
        [&]
        {
            const double ms = floor();
            return f.write.back() < 0 ? -1 : ms;
        },
        f.turns);
    if (!measured)
        std::fprintf(stderr, "assimilate_bench: Assimilate or the floor's write failed\n");
    link.GetConnection()->Disconnect();
    wxString ignored;
    bare.Execute("zvsim quit", ignored);
    bare.Disconnect();
    engine.Wait();
    return measured;
}

} // namespace

int main()
{
    zvtest::UseOwnIpcNamespace();
    wxInitializer wx;
    DropLog* log = new DropLog;
    delete wxLog::SetActiveTarget(log);
    const int rounds = zvbench::Rounds(31);
    Figures onDisk, inMemory;
    const bool measured = Measure(false, rounds, onDisk) && Measure(true, rounds, inMemory);
    wxLog::SetActiveTarget(nullptr);
    delete log;
    if (!measured)
        return 1;

    std::printf("assimilate_bench: %d event scripts in %d files, %d rounds, medians in ms "
                "(smallest to largest)\n",
                kFiles * kScriptsPerFile, kFiles, rounds);
    for (const auto& [where, f] : {std::pair<const char*, const Figures&>{"on disk", onDisk},
                                   {"in memory (/dev/shm)", inMemory}})
    {
        std::printf("client folder %s\n", where);
        zvbench::PrintFigure("Assimilate", zvbench::SpreadOf(f.turns.client), "ms");
        zvbench::PrintFigure("floor", zvbench::SpreadOf(f.turns.floor), "ms");
        zvbench::PrintFigure("  bare round trips", zvbench::SpreadOf(f.bare), "ms");
        zvbench::PrintFigure("  durable write of the list's bytes", zvbench::SpreadOf(f.write),
                             "ms");
        zvbench::PrintFigure("Assimilate / floor, each round", zvbench::SpreadOf(f.turns.ratio),
                             "x");
    }
    const double disk = zvbench::Median(onDisk.turns.ratio);
    const double memory = zvbench::Median(inMemory.turns.ratio);
    zvbench::PrintRatio("Assimilate against its floor, on disk", disk, "<= 1.3", disk <= 1.3);
    zvbench::PrintRatio("Assimilate against its floor, in memory", memory, "<= 1.3", memory <= 1.3);
    return 0;
}
