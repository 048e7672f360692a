// The platform on X11 desktops (Linux and the other Unix systems), beside
// desktop.cpp's freeglut loop and callbacks.
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/platform.h"
#include "platform/toolkit.h"

void openClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open takes the lowest free descriptor, which is this one once
            // those below it are open; dup2 makes sure of it.
            const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
}

void reportToUser(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

void clearForeignDisplayVariable() {}

// freeglut's own open of the display is the check: a second connection,
// opened and closed before freeglut's, would leave an X server with no other
// client to reset in between, and freeglut's open could meet the reset.
std::optional<std::string> unopenableDisplay(const std::optional<std::string>& /*requested*/) {
    return std::nullopt;
}

namespace {

// What whenDisplayCannotOpen was given.
std::string displayToOpen;
void (*refuseDisplay)(const std::string& name) = nullptr;

// freeglut's report of a fault it cannot go on from. It ends the process
// after calling this hook, but only on its own path: a hook that returns
// sends it on with what failed, so neither case returns.
[[noreturn]] void onToolkitError(const char* format, va_list values) {
    static constexpr char kDisplayFailure[] = "failed to open display";
    if (refuseDisplay != nullptr && std::strncmp(format, kDisplayFailure, sizeof kDisplayFailure - 1) == 0) {
        refuseDisplay(displayToOpen);
    }
    // Any other fault is told as freeglut tells it, with its exit code.
    std::fprintf(stderr, "freeglut (%s): ", program_invocation_name);
    std::vfprintf(stderr, format, values);
    std::fprintf(stderr, "\n");
    std::exit(1);
}

}  // namespace

void whenDisplayCannotOpen(const std::optional<std::string>& requested, void (*refuse)(const std::string& name)) {
    // The name Xlib tries: DISPLAY's value when none is given. Xlib reads
    // it without a connection.
    const char* name = requested ? requested->c_str() : nullptr;
    displayToOpen = XDisplayName(name);
    refuseDisplay = refuse;
    glutInitErrorFunc(onToolkitError);
}

namespace {

// The game's own size, as scaledForDisplay was given it.
int gameSize = 0;

// The desktop's scale: its Xft.dpi resource over the ordinary 96, as the
// desktops set it (GNOME, KDE and Xfce give 192 at 200 %) and other toolkits
// read it; 1 when the resource database has none.
double desktopScale(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) {
        return 1.0;
    }
    XrmInitialize();
    double scale = 1.0;
    if (XrmDatabase database = XrmGetStringDatabase(resources)) {
        char* type = nullptr;
        XrmValue value{};
        if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
            const double dotsPerInch = std::strtod(value.addr, nullptr);
            if (dotsPerInch > 0.0) {
                scale = dotsPerInch / 96.0;
            }
        }
        XrmDestroyDatabase(database);
    }
    return scale;
}

}  // namespace

// The desktop's scale is in the resource database of the display, which
// freeglut opens: the window is scaled once it is there (followDisplayScale).
int scaledForDisplay(int size) {
    gameSize = size;
    return size;
}

void followDisplayScale() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    // A size from the command line is in the display's pixels, as written.
    if (display == nullptr || window == 0 || glutGet(GLUT_INIT_WINDOW_WIDTH) != gameSize ||
        glutGet(GLUT_INIT_WINDOW_HEIGHT) != gameSize) {
        return;
    }
    // Scaled, and no larger than the screen.
    const int screenSide = std::min(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    const int side = std::min(static_cast<int>(std::lround(gameSize * desktopScale(display))), screenSide);
    if (side == gameSize || side <= 0) {
        return;
    }
    // Right after the window is made, before anything waits on the server,
    // so that it is shown at this size; freeglut learns the size from the
    // server's notice, as of any resize.
    XResizeWindow(display, window, static_cast<unsigned>(side), static_cast<unsigned>(side));
    glViewport(0, 0, side, side);
}

// The window's icon in _NET_WM_ICON's layout (window_icon.py, at build time):
// each image's width and height, then its pixels from the top left, ARGB.
extern const std::uint32_t kWindowIcon[];
extern const std::size_t kWindowIconLength;

namespace {

// The window of the current OpenGL context, the game's only one, and its
// display; false when no context is current.
bool currentWindow(Display*& display, Window& window) {
    display = glXGetCurrentDisplay();
    window = glXGetCurrentDrawable();
    return display != nullptr && window != 0;
}

}  // namespace

void labelCurrentWindow() {
    Display* display = nullptr;
    Window window = 0;
    if (!currentWindow(display, window)) {
        return;
    }

    // Xlib takes the names as writable strings but does not change them.
    char instance[sizeof kWindowInstanceName];
    char className[sizeof kWindowClassName];
    std::copy(std::begin(kWindowInstanceName), std::end(kWindowInstanceName), instance);
    std::copy(std::begin(kWindowClassName), std::end(kWindowClassName), className);
    XClassHint hint{instance, className};
    // freeglut maps the window as it creates it: the class follows the map
    // request at once. Its atom is predefined, so nothing waits.
    XSetClassHint(display, window, &hint);
    XFlush(display);
}

void labelWindowAfterFirstFrame() {
    Display* display = nullptr;
    Window window = 0;
    if (!currentWindow(display, window)) {
        return;
    }
    // Both properties' names in one round trip.
    char pidName[] = "_NET_WM_PID";
    char iconName[] = "_NET_WM_ICON";
    char* names[] = {pidName, iconName};
    Atom atoms[std::size(names)] = {};
    if (XInternAtoms(display, names, static_cast<int>(std::size(names)), False, atoms) == 0) {
        return;
    }
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, atoms[0], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // Its icon, for a desktop that knows the window by nothing else. Xlib
    // takes 32-bit items as longs; the copy is made after the first frame.
    const std::vector<long> icon(kWindowIcon, kWindowIcon + kWindowIconLength);
    XChangeProperty(display, window, atoms[1], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
    XFlush(display);
}

void requestQuit() {
    // With freeglut's default action on leaving, its main loop ends the
    // process with exit code 0 once the current event has been handled.
    glutLeaveMainLoop();
}
