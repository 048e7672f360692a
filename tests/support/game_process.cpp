/*
 * Starts the game as a child process on an X server and drives it from outside over a separate X
 * connection, faking input with XTest and reading back window properties and pixels. A successful
 * waitForWindow has to come first: it sets window_, which the property, placement, resize, close
 * and capture calls use, and gives that window the focus and pointer that press and click rely on.
 * The waiting loops also stop once the game has exited. After killServer display_ is null, so no
 * call that talks to the server may follow.
 */
#include "support/game_process.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>
#include <thread>

#include "support/x_capture.h"

namespace testing_support {

namespace {

constexpr char kTitle[] = "Qx";

// The server may go away under a test on purpose; that must not end the
// test process, which Xlib's default handlers would do.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

// displayName_ is read from the new server, so server_ has to be declared before it in the class.
GameProcess::GameProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::vector<std::string>& launcher, const std::string& executable,
                         const std::string& resources)
    : server_(std::make_unique<XServer>()), displayName_(server_->display()) {
    // The launcher's words come first, so the game becomes its argument; with an empty launcher
    // the executable itself leads argv.
    std::vector<std::string> argv = launcher;
    argv.push_back(executable);
    argv.insert(argv.end(), args.begin(), args.end());
    start(argv, env, resources);
}

// server_ stays empty here, so killServer on such an object closes the connection and leaves the
// display running.
GameProcess::GameProcess(const SharedDisplay& display) : displayName_(display.name) {
    start({QX_EXECUTABLE}, display.environment, display.resourceDatabase);
}

std::unique_ptr<GameProcess> GameProcess::onDisplay(const std::string& display, const std::vector<std::string>& env,
                                                    const std::string& resources) {
    return std::unique_ptr<GameProcess>(new GameProcess(SharedDisplay(display, env, resources)));
}

void GameProcess::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::string& resources) {
    XSetErrorHandler(ignoreXErrors);
    display_ = XOpenDisplay(displayName_.c_str());
    if (display_ == nullptr) {
        throw std::runtime_error("cannot connect to the test's X server " + displayName_);
    }
    // Xlib programs read this root window property when they open the display, so it must be in
    // place before the game starts; XSync waits until the server has stored it.
    if (!resources.empty()) {
        XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
        XSync(display_, False);
    }
    std::vector<std::string> environment{"DISPLAY=" + displayName_};
    environment.insert(environment.end(), env.begin(), env.end());
    game_ = std::make_unique<Child>(Child::start(argv, environment, {}, /*captureStderr=*/true));
}

GameProcess::~GameProcess() {
    game_.reset();  // kills the game if it still runs
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

void GameProcess::quitIfRunning() {
    if (running()) {
        press(XK_Escape);
        waitForExit();
    }
}

bool GameProcess::waitForWindow(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A game that exits early ends the wait at once instead of using up the limit.
    while (std::chrono::steady_clock::now() < deadline && game_->running()) {
        if (const auto found = findViewableWindow(display_, kTitle)) {
            window_ = *found;
            const Placement where = placement();
            XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
            // Ten pixels inside the window's top left corner, so that later clicks land in it.
            // CurrentTime is 0, which XTest takes as no delay.
            XTestFakeMotionEvent(display_, DefaultScreen(display_), where.x + 10, where.y + 10, CurrentTime);
            XSync(display_, False);
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::string GameProcess::title() {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display_, window_, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

std::pair<std::string, std::string> GameProcess::windowClass() {
    XClassHint hint{};
    std::pair<std::string, std::string> names;
    if (XGetClassHint(display_, window_, &hint) != 0) {
        // Either string may be null, and std::string cannot be built from a null pointer.
        names = {hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return names;
}

std::optional<long> GameProcess::windowPid() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;
    // Asks for one 32-bit item. A property that is absent, of another type or empty fails the
    // checks below and gives no value.
    if (XGetWindowProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &remaining, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1) {
        pid = *reinterpret_cast<long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

std::vector<unsigned long> GameProcess::cardinals(const char* name) {
    std::vector<unsigned long> values;
    const Atom property = XInternAtom(display_, name, False);
    // Counted in 32-bit items, while remaining is in bytes. With 70000 items the first read
    // returns 65536 and leaves 17856 bytes, so a second read starts at offset 65536.
    long offset = 0;
    unsigned long remaining = 0;
    do {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned char* data = nullptr;
        // Xlib hands 32-bit items over as longs.
        if (XGetWindowProperty(display_, window_, property, offset, 1 << 16, False, XA_CARDINAL, &type, &format, &count,
                               &remaining, &data) != Success) {
            return {};
        }
        if (type == XA_CARDINAL && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.insert(values.end(), items, items + count);
            offset += static_cast<long>(count);
        } else {
            // On a type mismatch Xlib returns no items but reports the property's whole length as
            // remaining, so without this the loop would never end.
            remaining = 0;
        }
        if (data != nullptr) {
            XFree(data);
        }
    } while (remaining > 0);
    return values;
}

Placement GameProcess::placement() {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame; translating the window's own corner gives root coordinates.
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return Placement{x, y, attributes.width, attributes.height};
}

void GameProcess::press(unsigned long keysym, int times) {
    // Only the key itself is sent, without modifiers, so a keysym that needs Shift would arrive as
    // the unshifted one.
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    for (int i = 0; i < times; ++i) {
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
    }
    XSync(display_, False);
}

void GameProcess::click(unsigned button) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

void GameProcess::resize(int width, int height) {
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The server has handled the request by now, but the game may not have redrawn yet; wait for a
    // frame before judging the picture.
    XSync(display_, False);
}

void GameProcess::sendCloseRequest() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. Nothing here waits for the game to act on it.
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XSync(display_, False);
}

Frame GameProcess::capture() {
    return captureWindow(display_, window_);
}

std::optional<Frame> GameProcess::waitForFrame(const std::function<bool(const Frame&)>& seen,
                                               std::chrono::milliseconds limit, std::chrono::milliseconds interval) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The first capture comes before any check, so even a zero limit looks once. Frames of zero
    // width are passed over without calling seen.
    do {
        Frame frame = capture();
        if (frame.width() > 0 && seen(frame)) {
            return frame;
        }
        std::this_thread::sleep_for(interval);
    } while (std::chrono::steady_clock::now() < deadline && game_->running());
    return std::nullopt;
}

bool GameProcess::waitUntil(const std::function<bool()>& holds, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero limit or an ended game.
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline || !game_->running()) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

void GameProcess::killServer() {
    // Closed before the server dies, since Xlib ends the process when it finds a connection
    // broken. The null pointer keeps the destructor from closing it again.
    XCloseDisplay(display_);
    display_ = nullptr;
    if (server_) {
        server_->kill();
    }
}

}  // namespace testing_support
