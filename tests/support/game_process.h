// The built game running in its own headless X server, driven by real key
// and mouse events (XTest) and watched through captures of its window.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/frame.h"
#include "support/process.h"
#include "support/x_server.h"

namespace testing_support {

using namespace std::chrono_literals;

// How long a test waits for something it expects to see: far longer than it
// takes on a slow machine, so that reaching it means the game is stuck.
inline constexpr std::chrono::milliseconds kPatience = 60s;

// Where a window stands on the screen, and its size.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};

inline bool operator==(const Placement& a, const Placement& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

inline std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << p.width << "x" << p.height << "+" << p.x << "+" << p.y;
}

class GameProcess {
public:
    // Starts the game with `args` in a new X server, behind `launcher` (a
    // command such as valgrind that runs it) when one is given, with each
    // "NAME=VALUE" of `env` set. Does not wait for its window: see
    // waitForWindow. Another program that opens a window titled "Qx" can
    // stand in for the game as `executable`. `resources`, when given, is the
    // server's resource database (as xrdb loads it: "Xft.dpi: 192\n") from
    // before the game starts.
    explicit GameProcess(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {},
                         const std::vector<std::string>& launcher = {}, const std::string& executable = QX_EXECUTABLE,
                         const std::string& resources = {});
    // The same on a display of another's, `display` (the X server that a
    // compositor runs, say), which the game and the test share.
    static std::unique_ptr<GameProcess> onDisplay(const std::string& display, const std::vector<std::string>& env = {},
                                                  const std::string& resources = {});
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Waits until a window titled "Qx" is on screen and takes the input
    // focus. False if none shows in time.
    bool waitForWindow(std::chrono::milliseconds limit = kPatience);

    Window window() const { return window_; }
    pid_t pid() const { return game_->pid(); }
    std::string title();
    Placement placement();

    // The window's WM_CLASS, instance and class name, and its _NET_WM_PID;
    // empty and nothing when the window has none (yet: the game labels its
    // window just after the toolkit has shown it, see waitUntil).
    std::pair<std::string, std::string> windowClass();
    std::optional<long> windowPid();

    // The window's property `name` of type CARDINAL, such as _NET_WM_ICON:
    // empty when the window has none.
    std::vector<unsigned long> cardinals(const char* name);

    // A real key press and release of `keysym` (XK_Right, XK_space...),
    // `times` over. Nothing waits for the game to handle it.
    void press(unsigned long keysym, int times = 1);
    void click(unsigned button);
    void resize(int width, int height);
    void sendCloseRequest();  // as a window manager's close button does

    Frame capture();

    // Captures, every `interval`, until `seen` holds for a frame and returns
    // that frame, or nothing when `limit` runs out first.
    std::optional<Frame> waitForFrame(const std::function<bool(const Frame&)>& seen,
                                      std::chrono::milliseconds limit = kPatience,
                                      std::chrono::milliseconds interval = 2ms);

    // Checks `holds` every few milliseconds until it is true, or until
    // `limit` runs out or the game ends. True if it came to hold.
    bool waitUntil(const std::function<bool()>& holds, std::chrono::milliseconds limit = kPatience);

    std::optional<Exit> waitForExit(std::chrono::milliseconds limit = kPatience) { return game_->waitFor(limit); }
    bool running() { return game_->running(); }
    // Ends the game as a player leaves it, with Esc, if it still runs; waits
    // for it to exit.
    void quitIfRunning();
    const std::string& stderrText() { return game_->stderrText(); }

    // Stops the X server under the running game (its own only).
    void killServer();

private:
    struct SharedDisplay {
        SharedDisplay(std::string display, std::vector<std::string> env, std::string resources)
            : name(std::move(display)), environment(std::move(env)), resourceDatabase(std::move(resources)) {}
        std::string name;
        std::vector<std::string> environment;
        std::string resourceDatabase;
    };
    explicit GameProcess(const SharedDisplay& display);
    void start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& resources);

    std::unique_ptr<XServer> server_;  // none on another's display
    std::string displayName_;
    std::unique_ptr<Child> game_;
    Display* display_ = nullptr;
    Window window_ = 0;
};

}  // namespace testing_support
