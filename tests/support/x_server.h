// A private headless X server (Xvfb) for the tests that need a display.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/frame.h"
#include "support/process.h"

namespace testing_support {

// How a test's X server differs from the usual one.
struct XServerOptions {
    // Resets when its last client leaves, as a server with no desktop does
    // (Xorg under xinit, a kiosk). The usual one keeps going, since a reset
    // would drop the clients connecting meanwhile.
    bool resetsWhenLastClientLeaves = false;
    // A folder where the server keeps its screen in a file (XWD), readable
    // without a connection: see screenPixel.
    std::string screenFileFolder;
};

// Starts Xvfb on a free display and waits, with a bound, until it accepts
// connections. The server is stopped when the object goes.
class XServer {
public:
    explicit XServer(const XServerOptions& options = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The display name, such as ":3".
    const std::string& display() const { return display_; }

    // Stops the server at once, as a crash would.
    void kill();

private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

// The colour at (x, y) of the screen that a server started with a
// screenFileFolder keeps in it; nothing when the file cannot be read.
std::optional<Rgb> screenPixel(const std::string& screenFileFolder, int x, int y);

// Starts a server and points this process's DISPLAY at it, for tests that
// open windows themselves. The server lives until the process ends.
const XServer& sharedXServer();

}  // namespace testing_support
