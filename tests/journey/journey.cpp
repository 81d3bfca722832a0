#include "journey/journey.h"

#include "install/file_list.h"
#include "install/game_directories.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace journey
{

namespace
{

using Clock = std::chrono::steady_clock;

// What the player reads in the boxes.
const char kInstallQuestion[] =
    "The files for the Zorvani need to be installed\nbefore your ship can be assimilated. "
    "Existing files\nwill be overwritten without question.\nTherefore it might be a good idea "
    "to backup your\nDocking Station folder now.\nShall I install the files now?";
const char kUpgradeQuestion[] =
    "New/Updated files found!\nExisting files will be overwritten without question.\nTherefore "
    "it might be a good idea to backup your\nDocking Station folder now.\nShall I upgrade the "
    "Zorvani?";
const char kGameRunning[] =
    "It seems that there is an instance of DS running.\nThe files will not be installed/updated "
    "until you shutdown the game,\nbecause otherwise it might crash.";
const char kUpdateLater[] = "To update the files later this session,\nplease press the "
                            "update/install button.\nHowever you need to shutdown Docking "
                            "Station to do this.";
const char kCleanDone[] = "The Collective is chased away from this ship.\nDrones which are left "
                          "behind are now on their own!";

const char kWorldName[] = "Journey Ship";
const char kWorldNameStored[] = "journey ship";
// The infected drone; the list shows the drones in the order of their monikers.
const char kInfectedMoniker[] = "002-jrny-b2c3d-e4f5a-b6c7d-e8f9a";
const int kInfectedRow = 1;
const int kDeadRow = 3;
const int kStatusColumn = 3;
const char kVirusAlert[] = "The drone '002-jrny-b2c3d-e4f5a-b6c7d-e8f9a (Quennet)' is infected "
                           "with the virus!\nDo you want to kill it?";
const char kVirusKilled[] =
    "Eliminated the defective drone '002-jrny-b2c3d-e4f5a-b6c7d-e8f9a (Quennet)'!";
// The end of the drone query's walk over the creatures: once per list refresh
// ("sets va30 hist next" is there twice, the walk's start and its step).
const char kDroneQuery[] = "untl va30 eq";

// The ship: four drones (one infected, one dead with its body still there),
// two other creatures living, one exported. Living drones 3, others 2. Once
// the infected drone was killed, the saved ship has it dead as well.
std::string World(bool assimilated, bool infectedKilled)
{
    return std::string(R"({
  "world": "Journey Ship",
  "clock": {"running": true, "ticks": 0},
  "gameVariables": {"zorvani_assimilated": )") +
           (assimilated ? "1" : "0") + R"(},
  "creatures": [
    {"moniker": "001-jrny-a1b2c-d3e4f-a5b6c-d7e8f", "name": "Idrel Vantor", "age": 144000,
     "chemicals": {"185": 1.0}, "events": [{"type": 3}, {"type": 332, "text": "72000"}]},
    {"moniker": "002-jrny-b2c3d-e4f5a-b6c7d-e8f9a", "name": "Quennet", "age": 96000,
     "chemicals": {"185": 0.8, "215": 0.4}, "events": [{"type": 3}, {"type": 332, "text": "60000"})" +
           (infectedKilled ? R"(, {"type": 7})" : "") + R"(]},
    {"moniker": "003-jrny-c3d4e-f5a6b-c7d8e-f9a0b", "name": "Liëna", "age": 30000,
     "chemicals": {"185": 0.6}, "events": [{"type": 3}]},
    {"moniker": "004-jrny-d4e5f-a6b7c-d8e9f-a0b1c", "name": "Sorvath", "age": 200000,
     "chemicals": {"185": 1.0}, "events": [{"type": 3}, {"type": 332, "text": "1200"}, {"type": 7}]},
    {"moniker": "005-norn-e5f6a-b7c8d-e9f0a-b1c2d", "name": "Brisa", "age": 48000,
     "events": [{"type": 3}]},
    {"moniker": "006-norn-f6a7b-c8d9e-f0a1b-c2d3e", "name": "Tamsin", "age": 1200,
     "events": [{"type": 3}]},
    {"moniker": "007-ettn-a7b8c-d9e0f-a1b2c-d3e4f", "name": "Wanderer",
     "events": [{"type": 3}, {"type": 5}]}
  ]
})";
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Numbers of the processes that carry this environment entry.
std::vector<int> ProcessesWith(const std::string& entry, const std::string& comm = "")
{
    std::vector<int> pids;
    DIR* proc = opendir("/proc");
    if (!proc)
        return pids;
    while (dirent* e = readdir(proc))
    {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0 || pid == getpid())
            continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        if (!comm.empty() && Trimmed(ReadFile(dir + "/comm")) != comm)
            continue;
        const std::string stat = ReadFile(dir + "/stat");
        const std::size_t paren = stat.rfind(')');
        if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z')
            continue;
        const std::string environ = ReadFile(dir + "/environ");
        if (environ.find(std::string(1, '\0') + entry + '\0') != std::string::npos ||
            environ.rfind(entry + '\0', 0) == 0)
            pids.push_back(pid);
    }
    closedir(proc);
    return pids;
}

} // namespace

Journey::Journey(Settings settings, std::function<void(const std::string&)> fail)
    : m_settings(std::move(settings)), m_fail(std::move(fail)), m_random(m_settings.seed)
{
    // The engine outlives a client that exits while the game runs; as this
    // process's orphan it can still be waited for and, at the end, stopped.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    m_namespace = "zvjourney" + std::to_string(getpid()) + "-";
}

Journey::~Journey()
{
    if (m_client && m_client->Running())
        m_client->Kill();
    for (int pid : EnginePids())
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    DIR* shm = opendir("/dev/shm");
    if (shm)
    {
        while (dirent* e = readdir(shm))
            if (std::string(e->d_name).rfind(m_namespace, 0) == 0)
                fs::remove(fs::path("/dev/shm") / e->d_name);
        closedir(shm);
    }
}

bool Journey::Check(bool ok, const std::string& what)
{
    if (!ok)
        m_fail("step " + std::to_string(m_step) + ": " + what);
    return ok;
}

bool Journey::Run()
{
    if (!Prepare())
        return false;
    // Between the assimilation and the clean sweep the engine dies once, at
    // one of the places between the steps, some way into a poll period.
    const int points[] = {3, 4, 5, 6};
    m_killPoint = points[std::uniform_int_distribution<int>(0, 3)(m_random)];
    return FirstStart() && StartGame() && AssimilateWorld() && KillEngineHere(3) && DroneList() &&
           KillEngineHere(4) && VirusCheck() && KillEngineHere(5) && UpdateWhileRunning() &&
           KillEngineHere(6) && CleanSweep() && AboutDialog() && ExitClient();
}

bool Journey::Prepare()
{
    std::string why;
    if (!m_desktop.Start(why))
        return Check(false, why);
    const fs::path work = m_settings.workDir;
    m_clientDir = (work / "client").string();
    m_gameDir = (work / "game").string();
    fs::create_directories(m_clientDir);
    fs::copy(fs::path(m_settings.sourceDir) / "demo" / "client" / "files",
             fs::path(m_clientDir) / "files", fs::copy_options::recursive);
    fs::create_directories(m_gameDir);
    for (const char* f : {"engine.exe", "machine.cfg"})
        fs::copy_file(fs::path(m_settings.sourceDir) / "demo" / "game" / f,
                      fs::path(m_gameDir) / f);
    // The game's own folders, which the installer copies into but never creates.
    for (int i = 0; i < GameFolderCount; ++i)
        fs::create_directories(fs::path(m_gameDir) / GameDirectories::DefaultName(GameFolder(i)));
    SaveWorld(false);
    const fs::path registry = work / "registry.ini";
    WriteFile(registry,
              "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory=" + m_clientDir +
                  "\n\n[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking "
                  "Station\\InstallBlast]\nDirectory=" +
                  m_gameDir + "\n");
    m_environment = {m_desktop.DisplayVariable(), "ZORVANI_REGISTRY_FILE=" + registry.string(),
                     "ZORVANI_IPC_NAMESPACE=" + m_namespace,
                     "ZORVANI_ENGINE_SIM=" + m_settings.engineSimPath,
                     "ZORVANI_DEMO_WORLD=" + m_gameDir + "/world.json",
                     // No accessibility bus: its start-up would only slow every window down.
                     "NO_AT_BRIDGE=1"};
    if (!m_settings.shotsDir.empty())
        fs::create_directories(m_settings.shotsDir);
    return true;
}

// 1. The first start offers the installation; the files land byte for byte.
bool Journey::FirstStart()
{
    m_step = 1;
    if (!StartClient())
        return false;
    const unsigned long upgrade = Box("Upgrade", kInstallQuestion);
    if (!upgrade || !Answer(upgrade, "Return"))
        return false;
    const unsigned long success = Box("Success", "Installed the files successfully :)");
    if (!success)
        return false;
    std::size_t dataFiles = 0;
    for (const auto& f : fs::directory_iterator(fs::path(m_clientDir) / "files"))
    {
        const std::string name = f.path().filename().string();
        if (name.find(".cos") != std::string::npos)
            continue;
        ++dataFiles;
        std::vector<fs::path> copies;
        for (const auto& g : fs::recursive_directory_iterator(m_gameDir))
            if (g.path().filename() == name)
                copies.push_back(g.path());
        if (Check(copies.size() == 1, name + " is in the game's folders once"))
            Check(ReadFile(copies.front()) == ReadFile(f.path()),
                  name + " landed byte for byte in " + copies.front().string());
    }
    if (!Answer(success, "Return"))
        return false;

    // The window the user sees from now on, a little wider than its smallest.
    m_desktop.Resize(m_window, 760, 540);
    if (!WaitUntil([&](const journey::Picture& p) { return m_view.LearnToolbar(p); },
                   "the toolbar with Exit, Start Docking Station, Disconnect and About lit"))
        return false;
    const std::string log = LogPane();
    Check(Count(log, "...successful") == dataFiles && log.find("Done.") != std::string::npos,
          "the log pane names each copied file and ends with Done.; it shows:\n" + log);
    const auto worlds = WorldLists();
    Check(worlds.size() == 2, "the file list has a script entry per script file");
    for (const auto& w : worlds)
        Check(w.empty(), "no world holds the scripts yet");
    m_noneLoaded = m_view.StatusInk(Window(), 0);
    Check(!m_noneLoaded.empty(), "the status bar shows a text for the world");
    Snapshot("installed");
    return true;
}

// 2. Start Docking Station starts the engine from the game folder; the next
//    poll turns the tool off and shows the world's name.
bool Journey::StartGame()
{
    m_step = 2;
    const journey::Picture before = Window();
    Check(m_view.Lit(before, Tool::Start),
          "Start Docking Station is on while the game is not running");
    Check(!m_view.Lit(before, Tool::Assimilate), "Assimilate is off with no game");
    if (!ClickTool(Tool::Start) || !WaitForGame("the game started"))
        return false;
    const auto pids = EnginePids();
    if (Check(pids.size() == 1, "one engine runs"))
    {
        const std::string cmdline = ReadFile("/proc/" + std::to_string(pids.front()) + "/cmdline");
        Check(cmdline.find(m_gameDir + "/engine.log") != std::string::npos,
              "the engine was started from the game folder: " + cmdline);
    }
    Check(Caos("outs wnam") == kWorldName, "the engine shows the ship");
    const journey::Picture now = Window();
    Check(m_view.Lit(now, Tool::Assimilate) && !m_view.Lit(now, Tool::Clean),
          "a ship that is not assimilated offers Assimilate, not Clean");
    Snapshot("game-started");
    return true;
}

// 3. Assimilate: the engine holds the scripts and the mark, the file list names the world.
bool Journey::AssimilateWorld()
{
    m_step = 3;
    if (!ClickTool(Tool::Assimilate))
        return false;
    const unsigned long box = Box("Assimilation successful", "Resistance was futile");
    if (!box || !Answer(box, "Return"))
        return false;
    // The poll right after the box finds the ship assimilated and refreshes
    // the drone list at once; a second refresh would come 10 s later.
    const std::size_t from = EngineLogSize();
    if (!WaitUntil(
            [&](const journey::Picture& p)
            {
                m_queriesBeforeList = Count(EngineLogFrom(from), kDroneQuery);
                return m_view.Lit(p, Tool::Clean) && !m_view.Lit(p, Tool::Assimilate) &&
                       MainWindowView::DroneRows(p).rows.size() == 4;
            },
            "Clean on, Assimilate off and the drones listed after the assimilation"))
        return false;
    const std::string scripts = Caos("zvsim scrl");
    for (const char* s : {"2 13 31001 1", "2 13 31001 9", "4 0 0 64"})
        Check(scripts.find(s) != std::string::npos,
              std::string("the engine holds the event script ") + s + "; it lists:\n" + scripts);
    Check(Caos("outv game \"zorvani_assimilated\"") == "1", "the ship carries the mark");
    for (const auto& w : WorldLists())
        Check(w == std::vector<std::string>{kWorldNameStored},
              "each script file's world list names the ship");
    // The player saves the game: an engine started again loads the assimilated ship.
    SaveWorld(true);
    Snapshot("assimilated");
    return true;
}

// 4. The drone list fills at the first refresh; the status bar counts match the ship.
bool Journey::DroneList()
{
    m_step = 4;
    MainWindowView::Rows rows;
    journey::Picture shown;
    if (!WaitUntil(
            [&](const journey::Picture& p)
            {
                rows = MainWindowView::DroneRows(p);
                shown = p;
                return rows.rows.size() == 4;
            },
            "four drones listed"))
        return false;
    Check(m_queriesBeforeList <= 1, "the list filled at the first refresh, not after " +
                                        std::to_string(m_queriesBeforeList) + " drone queries");
    if (Check(rows.columns.size() >= 5, "the list shows its four columns"))
    {
        const auto alive = MainWindowView::CellInk(shown, rows, 0, 3);
        Check(!alive.empty(), "the first drone has a status");
        Check(MainWindowView::CellInk(shown, rows, 1, 3) == alive &&
                  MainWindowView::CellInk(shown, rows, 2, 3) == alive,
              "the three living drones show the same status");
        Check(MainWindowView::CellInk(shown, rows, 3, 3) != alive,
              "the dead drone shows another status");
    }
    const auto drones = m_view.StatusInk(shown, 1);
    const auto others = m_view.StatusInk(shown, 2);
    Check(!drones.empty() && !others.empty() && drones != others,
          "the status bar counts 3 living drones and 2 other creatures, two different numbers");
    Check(m_view.StatusInk(shown, 0) != m_noneLoaded, "the status bar names the ship");
    Snapshot("drones");
    return true;
}

// 5. The infected drone, chosen in the list and checked, dies on the player's
//    word; the list's next refresh shows it dead.
bool Journey::VirusCheck()
{
    m_step = 5;
    const journey::Picture before = Window();
    const MainWindowView::Rows rows = MainWindowView::DroneRows(before);
    if (!Check(rows.rows.size() == 4 && rows.columns.size() >= 5,
               "the four drones listed in four columns"))
        return false;
    Check(!m_view.Lit(before, Tool::CheckDrone), "Check drone is off while no drone is chosen");
    const Rect& row = rows.rows[kInfectedRow];
    Pause();
    if (!Check(m_desktop.Click(m_window, rows.columns[1] / 2, row.y + row.h / 2),
               "the click reached the drone list") ||
        !WaitUntil([&](const journey::Picture& p) { return m_view.Lit(p, Tool::CheckDrone); },
                   "Check drone on once a drone is chosen"))
        return false;
    if (!ClickTool(Tool::CheckDrone))
        return false;
    const unsigned long alert = Box("Virus alert", kVirusAlert);
    if (!alert)
        return false;
    Snapshot("virus-alert", 0, true);
    Check(Caos("outv ooww \"" + std::string(kInfectedMoniker) + "\"") == "3",
          "the drone lives while the player decides");
    // Return is the box's default, Yes.
    if (!Answer(alert, "Return"))
        return false;
    const unsigned long success = Box("Success", kVirusKilled);
    if (!success)
        return false;
    // The engine was asked while the box was up; no poll has run since.
    const std::size_t from = EngineLogSize();
    Check(Caos("outv ooww \"" + std::string(kInfectedMoniker) + "\"") == "5",
          "the stand-in has the drone dead, its body still there");
    m_infectedKilled = true;
    SaveWorld(true);
    if (!Answer(success, "Return"))
        return false;
    std::size_t queries = 0;
    MainWindowView::Rows after;
    journey::Picture shown;
    if (!WaitUntil(
            [&](const journey::Picture& p)
            {
                queries = Count(EngineLogFrom(from), kDroneQuery);
                after = MainWindowView::DroneRows(p);
                shown = p;
                const auto dead = MainWindowView::CellInk(p, after, kDeadRow, kStatusColumn);
                return after.rows.size() == 4 && !dead.empty() &&
                       MainWindowView::CellInk(p, after, kInfectedRow, kStatusColumn) == dead;
            },
            "the killed drone's row reads as the dead drone's"))
        return false;
    Check(queries <= 1, "the row read dead at the first refresh, not after " +
                            std::to_string(queries) + " drone queries");
    const auto alive = MainWindowView::CellInk(shown, after, 0, kStatusColumn);
    Check(MainWindowView::CellInk(shown, after, 2, kStatusColumn) == alive &&
              alive != MainWindowView::CellInk(shown, after, kDeadRow, kStatusColumn),
          "the other drones keep their status");
    // The refreshed list has no drone chosen, so there is nothing to check.
    Check(!m_view.Lit(shown, Tool::CheckDrone), "Check drone off after the refresh");
    // 2 living drones now, as many as the other creatures: the two counts read alike.
    Check(m_view.StatusInk(shown, 1) != m_view.StatusInk(before, 1) &&
              m_view.StatusInk(shown, 1) == m_view.StatusInk(shown, 2),
          "the status bar counts 2 living drones, one less");
    Snapshot("drone-dead");
    return true;
}

// 6. A changed script file and a changed data file: the update waits for the
//    game to stop, installs, and Update then injects the changed script only.
bool Journey::UpdateWhileRunning()
{
    m_step = 6;
    if (!ClickTool(Tool::Exit) || !Check(m_desktop.WaitUntilGone(m_window), "the window closed"))
        return false;
    Check(m_client->WaitFor(120000) == 0, "the client ended with status 0");
    Check(EnginePids().size() == 1, "the game runs on without the client");

    const fs::path files = fs::path(m_clientDir) / "files";
    const auto later = fs::last_write_time(files / "zorvani_drones.cos") + std::chrono::minutes(2);
    std::string drones = ReadFile(files / "zorvani_drones.cos");
    const std::string anchor = "    setv game \"zorvani_last_assimilated_age\" tage\n";
    Check(drones.find(anchor) != std::string::npos, "the drone script has its event script");
    drones.replace(drones.find(anchor), anchor.size(),
                   anchor + "    setv game \"zorvani_drone_version\" 2\n");
    WriteFile(files / "zorvani_drones.cos", drones);
    fs::last_write_time(files / "zorvani_drones.cos", later);
    // A changed script alone is no file to copy; the catalogue's new version is.
    const std::string catalogue = ReadFile(files / "zorvani.catalogue") + "\n* version 2\n";
    WriteFile(files / "zorvani.catalogue", catalogue);
    fs::last_write_time(files / "zorvani.catalogue", later);

    if (!StartClient())
        return false;
    unsigned long box = Box("Upgrade", kUpgradeQuestion);
    if (!box || !Answer(box, "Return"))
        return false;
    box = Box("DS running?", kGameRunning);
    if (!box || !Answer(box, "Return"))
        return false;
    box = Box("Information", kUpdateLater);
    // Esc closes a box with only OK, as OK does.
    if (!box || !Answer(box, "Escape"))
        return false;
    m_desktop.Resize(m_window, 760, 540);
    Check(ReadFile(fs::path(m_gameDir) / "Catalogue" / "zorvani.catalogue") != catalogue,
          "nothing was copied while the game runs");

    // The player ends the game and presses the update/install button.
    Caos("zvsim quit");
    const auto engines = EnginePids();
    for (int pid : engines)
        WaitEngineGone(pid);
    if (!WaitUntil([&](const journey::Picture& p)
                   { return m_view.Lit(p, Tool::Start) && m_view.Lit(p, Tool::Update); },
                   "Start Docking Station and Update on once the game has ended"))
        return false;
    if (!ClickTool(Tool::Update))
        return false;
    box = Box("Upgrade", kUpgradeQuestion);
    if (!box || !Answer(box, "Return"))
        return false;
    box = Box("Success", "Patched the files successfully :)");
    if (!box || !Answer(box, "Return"))
        return false;
    Check(ReadFile(fs::path(m_gameDir) / "Catalogue" / "zorvani.catalogue") == catalogue,
          "the new catalogue landed byte for byte");

    // With the game back, Update injects what changed.
    if (!ClickTool(Tool::Start) || !WaitForGame("the game started again"))
        return false;
    if (!WaitUntil([&](const journey::Picture& p)
                   { return m_view.Lit(p, Tool::Update) && m_view.Lit(p, Tool::Clean); },
                   "Update offered for the assimilated ship whose script changed"))
        return false;
    const std::size_t from = EngineLogSize();
    if (!ClickTool(Tool::Update))
        return false;
    box = Box("Update status", "Update successful!");
    if (!box || !Answer(box, "Return"))
        return false;
    const std::string sent = EngineLogFrom(from);
    Check(sent.find("scrp 4 0 0 64") != std::string::npos &&
              sent.find("zorvani_drone_version") != std::string::npos,
          "the changed script was injected:\n" + sent);
    Check(sent.find("scrp 2 13 31001") == std::string::npos,
          "the unchanged script file's scripts were not sent again:\n" + sent);
    for (const auto& w : WorldLists())
        Check(w == std::vector<std::string>{kWorldNameStored},
              "each script file's world list names the ship again");
    WaitUntil([&](const journey::Picture& p) { return !m_view.Lit(p, Tool::Update); },
              "Update off once every script is in the ship");
    Snapshot("updated");
    return true;
}

// 7. Clean sweep: the remove parts ran, the mark is 0, no world list names the ship.
bool Journey::CleanSweep()
{
    m_step = 7;
    const std::size_t from = EngineLogSize();
    if (!ClickTool(Tool::Clean))
        return false;
    const unsigned long box = Box("Clean sweeping successful", kCleanDone);
    if (!box || !Answer(box, "Return"))
        return false;
    const std::string sent = EngineLogFrom(from);
    Check(sent.find("scrx 2 13 31001 1") != std::string::npos &&
              sent.find("scrx 4 0 0 64") != std::string::npos,
          "the remove parts of both script files ran:\n" + sent);
    Check(Caos("outv game \"zorvani_assimilated\"") == "0", "the mark is 0");
    const std::string scripts = Caos("zvsim scrl");
    Check(scripts.find("4 0 0 64") == std::string::npos &&
              scripts.find("2 13 31001") == std::string::npos,
          "the add-on's event scripts are gone: " + scripts);
    for (const auto& w : WorldLists())
        Check(w.empty(), "no world list names the ship");
    WaitUntil([&](const journey::Picture& p)
              { return m_view.Lit(p, Tool::Assimilate) && !m_view.Lit(p, Tool::Clean); },
              "Assimilate on and Clean off after the sweep");
    SaveWorld(false);
    Snapshot("cleaned");
    return true;
}

// 8. Before leaving, the player looks at the About dialog: its caption, and Ok closes it.
bool Journey::AboutDialog()
{
    m_step = 8;
    if (!ClickTool(Tool::About))
        return false;
    const unsigned long dialog = m_desktop.WaitForWindow("About");
    if (!Check(dialog != 0, "the dialog \"About\" appears"))
        return false;
    // Its picture settles once the banner and the texts are drawn.
    journey::Picture shown;
    WaitUntil(
        [&](const journey::Picture&)
        {
            shown = m_desktop.Grab(dialog);
            return !shown.Empty() && shown.InkBox(Rect{0, 0, shown.Width(), shown.Height() / 2});
        },
        "the About dialog drawn");
    Pause();
    Snapshot("about", dialog);
    // Ok stands centred at the foot of the dialog.
    if (!Check(!shown.Empty(), "the About dialog can be seen") ||
        !Check(m_desktop.Click(dialog, shown.Width() / 2, shown.Height() - 22),
               "the click reached the dialog"))
        return false;
    return Check(m_desktop.WaitUntilGone(dialog), "the About dialog closed with Ok") &&
           Check(!m_desktop.Windows("Zorvani Client").empty(), "the main window stays");
}

// 8. Exit: status 0, nothing left behind.
bool Journey::ExitClient()
{
    m_step = 8;
    Snapshot("before-exit");
    Caos("zvsim quit");
    for (int pid : EnginePids())
        WaitEngineGone(pid);
    if (!ClickTool(Tool::Exit) || !Check(m_desktop.WaitUntilGone(m_window), "the window closed"))
        return false;
    Check(m_client->WaitFor(120000) == 0, "the client ended with status 0");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator("/dev/shm"))
        if (e.path().filename().string().rfind(m_namespace, 0) == 0)
            left.push_back(e.path().filename().string());
    Check(left.empty(), "no shared object is left, found " + std::to_string(left.size()));
    Check(!fs::exists(fs::path(m_clientDir) / "filelist.tmp"), "no temporary list is left");
    Check(ProcessesWith("ZORVANI_IPC_NAMESPACE=" + m_namespace).empty(),
          "no process of the run is left");
    return true;
}

bool Journey::KillEngineHere(int point)
{
    if (m_settings.tour || point != m_killPoint)
        return true;
    const int step = m_step;
    m_step = point;
    const std::string listBefore = FileList();
    const int delayMs = std::uniform_int_distribution<int>(0, 2500)(m_random);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    const auto pids = EnginePids();
    if (!Check(pids.size() == 1, "one engine to kill"))
        return false;
    kill(pids.front(), SIGKILL);
    WaitEngineGone(pids.front());
    const auto killed = Clock::now();
    if (!WaitUntil([&](const journey::Picture& p)
                   { return m_view.Lit(p, Tool::Start) && m_view.StatusInk(p, 0) == m_noneLoaded; },
                   "the game shown as gone (Start Docking Station on, \"None loaded\")"))
        return false;
    const auto seenMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed).count();
    Check(FileList() == listBefore, "the file list is unchanged after the engine died");
    if (!ClickTool(Tool::Start) || !WaitForGame("the game started after the crash"))
        return false;
    if (!WaitUntil([&](const journey::Picture& p)
                   { return m_view.Lit(p, Tool::Clean) && !m_view.Lit(p, Tool::Assimilate); },
                   "the assimilated ship back, Clean on"))
        return false;
    Check(FileList() == listBefore, "the world lists are unchanged after the restart");
    m_notes.push_back("engine killed after step " + std::to_string(point) + ", " +
                      std::to_string(delayMs) + " ms in; the window showed the game gone " +
                      std::to_string(seenMs) + " ms later; file list unchanged; restarted");
    m_step = step;
    return true;
}

bool Journey::WaitForGame(const std::string& what)
{
    return WaitUntil(
        [&](const journey::Picture& p)
        {
            const auto world = m_view.StatusInk(p, 0);
            return !m_view.Lit(p, Tool::Start) && !world.empty() && world != m_noneLoaded;
        },
        what + ": Start Docking Station off and the ship's name shown");
}

bool Journey::StartClient()
{
    m_client = std::make_unique<zvtest::ChildProcess>();
    zvtest::ChildOptions options;
    options.args = {m_settings.clientPath};
    options.environment = m_environment;
    if (!Check(m_client->Start(options), "the client starts"))
        return false;
    m_window = m_desktop.WaitForWindow("Zorvani Client");
    return Check(m_window != 0, "the main window appears");
}

unsigned long Journey::Box(const std::string& caption, const std::string& text)
{
    const unsigned long box = m_desktop.WaitForWindow(caption);
    if (!Check(box != 0, "the box \"" + caption + "\" appears"))
        return 0;
    Pause();
    // The box's text is selectable: a click into it and Ctrl+A put it into
    // the X selection, as a person copies an error text. The selection is
    // read until it holds the text or time is up: GTK takes it once the keys
    // are through.
    std::string seen;
    std::optional<Rect> label;
    const auto guard = Clock::now() + std::chrono::seconds(30);
    for (bool clicked = false; Clock::now() < guard;)
    {
        if (!clicked)
        {
            const journey::Picture p = m_desktop.Grab(box);
            label = p.InkBox(Rect{0, 0, p.Width(), p.Height() / 2});
            if (label)
                clicked = m_desktop.SelectAllAt(box, label->x + 1, label->y + 3);
        }
        seen = m_desktop.Selection();
        if (seen == text)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Check(seen == text, "the box \"" + caption + "\" says:\n" + text + "\nbut it says:\n" + seen);
    // A second click drops the marking again, so that a picture shows the box as it came.
    if (label)
        m_desktop.Click(box, label->x + 1, label->y + 3);
    return box;
}

bool Journey::Answer(unsigned long box, const std::string& key)
{
    Pause();
    return Check(m_desktop.Key(box, key), "the key " + key + " reached the box") &&
           Check(m_desktop.WaitUntilGone(box), "the box closed after " + key);
}

std::string Journey::LogPane()
{
    const auto at = MainWindowView::LogPanePoint(Window());
    if (!Check(at.has_value(), "the log pane is there"))
        return "";
    std::string text;
    const auto guard = Clock::now() + std::chrono::seconds(30);
    m_desktop.SelectAllAt(m_window, at->first, at->second);
    while (Clock::now() < guard)
    {
        text = m_desktop.Selection();
        if (text.find("Done.") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A second click drops the selection again.
    m_desktop.Click(m_window, at->first, at->second);
    return text;
}

journey::Picture Journey::Window()
{
    return m_desktop.Grab(m_window);
}

bool Journey::WaitUntil(const std::function<bool(const journey::Picture&)>& seen,
                        const std::string& what, int guardMs)
{
    const auto guard = Clock::now() + std::chrono::milliseconds(guardMs);
    while (Clock::now() < guard)
    {
        const journey::Picture p = Window();
        if (!p.Empty() && seen(p))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return Check(false, "not seen in time: " + what);
}

bool Journey::ClickTool(Tool tool)
{
    Pause();
    const auto [x, y] = m_view.Centre(tool);
    return Check(m_desktop.Click(m_window, x, y), "the click reached the window");
}

void Journey::Snapshot(const std::string& name, unsigned long window, bool withBoxes)
{
    if (m_settings.shotsDir.empty())
        return;
    const std::string path =
        m_settings.shotsDir + "/" + std::to_string(m_step) + "-" + name + ".png";
    if (m_desktop.SavePng(window ? window : m_window, path, withBoxes))
    {
        m_pictures.push_back(path);
        if (m_settings.onPicture)
            m_settings.onPicture(path);
    }
    Pause();
}

void Journey::Pause()
{
    if (m_settings.tour)
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
}

std::string Journey::Caos(const std::string& text)
{
    return zvtest::Run({m_settings.caosPath, text}, "", {"ZORVANI_IPC_NAMESPACE=" + m_namespace})
        .output;
}

std::vector<int> Journey::EnginePids()
{
    return ProcessesWith("ZORVANI_IPC_NAMESPACE=" + m_namespace, "engine-sim");
}

bool Journey::WaitEngineGone(int pid)
{
    const auto guard = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < guard)
    {
        // Our orphan once the client that started it has gone: reaped here.
        waitpid(pid, nullptr, WNOHANG);
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t paren = stat.rfind(')');
        if (stat.empty() ||
            (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z'))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Check(false, "the engine ended");
}

std::size_t Journey::EngineLogSize()
{
    std::error_code ec;
    const auto size = fs::file_size(fs::path(m_gameDir) / "engine.log", ec);
    return ec ? 0 : static_cast<std::size_t>(size);
}

std::string Journey::EngineLogFrom(std::size_t offset)
{
    const std::string log = ReadFile(fs::path(m_gameDir) / "engine.log");
    return offset < log.size() ? log.substr(offset) : std::string();
}

std::string Journey::FileList()
{
    return ReadFile(fs::path(m_clientDir) / "filelist.hxl");
}

std::vector<std::vector<std::string>> Journey::WorldLists()
{
    const filelist::Decoded decoded = filelist::Decode(FileList());
    Check(decoded.dataDamage == filelist::kWhole && decoded.scriptDamage == filelist::kWhole,
          "the file list is whole");
    std::vector<std::vector<std::string>> lists;
    for (const auto& s : decoded.list.scripts)
        lists.push_back(s.worlds);
    return lists;
}

void Journey::SaveWorld(bool assimilated)
{
    WriteFile(fs::path(m_gameDir) / "world.json", World(assimilated, m_infectedKilled));
}

} // namespace journey
