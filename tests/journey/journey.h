// The player's story with the real client, told once for two audiences: the
// journey test, which checks every step and fails on what it does not see,
// and the demo's tour, which tells the same story more slowly, saves a
// picture of the window at every step and only notes what it did not see.
#pragma once

#include "journey/desktop.h"
#include "journey/main_window.h"
#include "support/child_process.h"

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace journey
{

struct Settings
{
    std::string clientPath, caosPath, engineSimPath, sourceDir;
    std::string workDir;  // fresh folders for the client, the game and the registry file
    std::string shotsDir; // a picture of the main window per step goes here
    bool tour = false;    // slower, notes instead of failures, no engine killed
    unsigned seed = 0;    // where the engine is killed on the way
    // Told of each picture as soon as it is saved.
    std::function<void(const std::string& path)> onPicture = nullptr;
};

class Journey
{
  public:
    // fail is called for every check that does not hold (the test's failure, or the tour's note).
    Journey(Settings settings, std::function<void(const std::string&)> fail);
    ~Journey();

    // Tells the whole story; false when a step could not go on (a window that
    // never came), after fail has said which.
    bool Run();
    // Where the engine was killed on the way, and what was seen then.
    const std::vector<std::string>& Notes() const { return m_notes; }
    // Pictures saved, in order.
    const std::vector<std::string>& Pictures() const { return m_pictures; }

  private:
    bool Prepare();
    bool FirstStart();
    bool StartGame();
    bool AssimilateWorld();
    bool DroneList();
    bool VirusCheck();
    bool UpdateWhileRunning();
    bool CleanSweep();
    bool AboutDialog();
    bool ExitClient();
    bool KillEngineHere(int point);
    bool WaitForGame(const std::string& what);

    // Helpers of the steps.
    bool Check(bool ok, const std::string& what);
    bool StartClient();
    unsigned long Box(const std::string& caption, const std::string& text);
    bool Answer(unsigned long box, const std::string& key);
    std::string LogPane();
    Picture Window();
    bool WaitUntil(const std::function<bool(const Picture&)>& seen, const std::string& what,
                   int guardMs = 120000);
    bool ClickTool(Tool tool);
    // A picture of the main window or of another one (a dialog); withBoxes
    // takes the screen where the window is, so a box open over it shows too.
    void Snapshot(const std::string& name, unsigned long window = 0, bool withBoxes = false);
    void Pause();
    std::string Caos(const std::string& text);
    std::vector<int> EnginePids();
    bool WaitEngineGone(int pid);
    std::string EngineLogFrom(std::size_t offset);
    std::size_t EngineLogSize();
    std::string FileList();
    std::vector<std::vector<std::string>> WorldLists();
    void SaveWorld(bool assimilated);

    Settings m_settings;
    std::function<void(const std::string&)> m_fail;
    Desktop m_desktop;
    MainWindowView m_view;
    std::unique_ptr<zvtest::ChildProcess> m_client;
    unsigned long m_window = 0;
    std::string m_namespace;
    std::vector<std::string> m_environment;
    std::string m_clientDir, m_gameDir;
    std::vector<std::string> m_noneLoaded; // status field 0 with no game
    std::mt19937 m_random;
    int m_killPoint = 0;
    bool m_infectedKilled = false; // the saved ship knows the infected drone dead
    std::vector<std::string> m_notes;
    std::vector<std::string> m_pictures;
    int m_step = 0;
    // Drone queries sent from the assimilation until the list first showed the drones.
    std::size_t m_queriesBeforeList = 0;
};

} // namespace journey
