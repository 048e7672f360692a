// A private headless X server (Xvfb) for the tests that need a display.
#pragma once

#include <memory>
#include <string>

#include "support/process.h"

namespace testing_support {

// Starts Xvfb on a free display and waits, with a bound, until it accepts
// connections. The server is stopped when the object goes.
class XServer {
public:
    XServer();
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

// Starts a server and points this process's DISPLAY at it, for tests that
// open windows themselves. The server lives until the process ends.
const XServer& sharedXServer();

}  // namespace testing_support
