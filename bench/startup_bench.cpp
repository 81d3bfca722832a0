// The client's start-up as a player sees it: from the exec of zorvani-client to
// the first paint of its window, against a bare wxWidgets frame with the same
// kinds of widgets (bare_frame), the two taking turns. The client finds its
// folders through a registry file, has nothing to install, and the engine
// stand-in runs in another process with an assimilated world, as when a
// player starts the client beside the game.
//
// The first paint is seen from outside, through the X server: the X damage
// extension reports the first drawing into the program's window once it is
// mapped. The window is then closed through its close box and the program's
// end waited for, untimed. Run under the X server (xvfb-run).
//
//   ZORVANI_BENCH_ROUNDS=N     rounds (default 15)
#include "bench_support.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

const char kWorld[] = R"({"world": "Bench Ship", "gameVariables": {"zorvani_assimilated": 1},
  "creatures": [{"moniker": "001-bnch", "name": "One", "age": 1200, "chemicals": {"185": 1.0}},
                {"moniker": "002-bnch", "name": "Two", "age": 2400, "chemicals": {"185": 1.0}}]})";

// Windows of a program that ended may still send an error for a damage object
// already gone with them: not this benchmark's business.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

class FirstPaint
{
  public:
    FirstPaint()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        XSetErrorHandler(IgnoreErrors);
        int error = 0;
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error))
        {
            XCloseDisplay(m_display);
            m_display = nullptr;
            return;
        }
        m_root = DefaultRootWindow(m_display);
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_delete = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    }
    ~FirstPaint()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool Usable() const { return m_display != nullptr; }

    // Milliseconds from the exec of program to the first drawing into a window
    // of it that is mapped; negative when it failed or took more than 30 s.
    double Time(const std::string& program, const std::vector<std::string>& environment)
    {
        Drain();
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.push_back(*e);
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};

        std::set<Window> windows, mapped;
        const auto t0 = Clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            return -1;
        double painted = -1;
        Window shown = 0;
        while (painted < 0 && Clock::now() - t0 < std::chrono::seconds(30))
        {
            if (!XPending(m_display))
            {
                pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
                ::poll(&fd, 1, 100);
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == m_root)
            {
                // Watched from its creation, before anything can draw into it.
                windows.insert(event.xcreatewindow.window);
                XDamageCreate(m_display, event.xcreatewindow.window, XDamageReportNonEmpty);
                XFlush(m_display);
            }
            else if (event.type == MapNotify && windows.count(event.xmap.window))
                mapped.insert(event.xmap.window);
            else if (event.type == m_damageEvent + XDamageNotify)
            {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                if (!mapped.count(damage.drawable))
                    continue;
                const auto at = Clock::now();
                // The server fills a window's background when it is mapped,
                // before the program draws: that drawing is all of one colour.
                XDamageSubtract(m_display, damage.damage, None, None);
                if (Drawn(damage.drawable))
                {
                    painted = std::chrono::duration<double, std::milli>(at - t0).count();
                    shown = damage.drawable;
                }
            }
        }
        Close(pid, shown);
        return painted;
    }

  private:
    // The top of the window, where the toolbar is, holds more than one colour.
    bool Drawn(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes))
            return false;
        const unsigned height = static_cast<unsigned>(std::min(attributes.height, 48));
        XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  height, AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool drawn = false;
        const unsigned long first = XGetPixel(image, 0, 0);
        for (int y = 0; y < image->height && !drawn; ++y)
            for (int x = 0; x < image->width && !drawn; ++x)
                drawn = XGetPixel(image, x, y) != first;
        XDestroyImage(image);
        return drawn;
    }

    void Drain()
    {
        XSync(m_display, False);
        while (XPending(m_display))
        {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    // The close box, as a player ends it; a program that does not end is killed.
    void Close(pid_t pid, Window window)
    {
        if (window)
        {
            XEvent close{};
            close.xclient.type = ClientMessage;
            close.xclient.window = window;
            close.xclient.message_type = m_protocols;
            close.xclient.format = 32;
            close.xclient.data.l[0] = static_cast<long>(m_delete);
            close.xclient.data.l[1] = CurrentTime;
            XSendEvent(m_display, window, False, NoEventMask, &close);
            XFlush(m_display);
        }
        for (int i = 0; i < 500; ++i)
        {
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return;
            usleep(10000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    Display* m_display = nullptr;
    Window m_root = 0;
    int m_damageEvent = 0;
    Atom m_protocols = 0;
    Atom m_delete = 0;
};

} // namespace

int main()
{
    zvtest::UseOwnIpcNamespace();
    FirstPaint firstPaint;
    if (!firstPaint.Usable())
    {
        std::fprintf(stderr, "startup_bench needs a display with the damage extension (run it "
                             "under xvfb-run)\n");
        return 1;
    }
    zvbench::ClientFolders folders;
    zvtest::ChildProcess engine;
    zvtest::ChildOptions options;
    options.args = {ENGINE_SIM_PATH, "--scenario",
                    folders.dirs().Write("world.json", kWorld).string(), "--no-log"};
    if (!engine.Start(options) || !engine.WaitForLine("ready"))
    {
        std::fprintf(stderr, "startup_bench: the engine stand-in did not start\n");
        return 1;
    }

    const std::vector<std::string> environment = {folders.Variable()};
    const int rounds = zvbench::Rounds(15);
    zvbench::Turns turns;
    const bool painted = zvbench::TakeTurns(
        rounds, [&] { return firstPaint.Time(CLIENT_PATH, environment); },
        [&] { return firstPaint.Time(BARE_FRAME_PATH, environment); }, turns);
    engine.Terminate();
    engine.Wait();
    if (!painted)
    {
        std::fprintf(stderr, "startup_bench: a window did not paint\n");
        return 1;
    }

    std::printf("startup_bench: %d rounds, exec to the first paint, medians (smallest to "
                "largest)\n",
                rounds);
    zvbench::PrintTurns(turns, "zorvani-client", "bare wxWidgets frame",
                        "start-up against a bare frame", "<= 1.2", 1.2);
    return 0;
}
