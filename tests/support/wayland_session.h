// A headless Wayland session of its own: GNOME's compositor, mutter, with
// a virtual monitor and Xwayland, its own session bus, and its home, runtime
// and settings folders in a scratch folder, removed when it goes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace testing_support {

class WaylandSession {
public:
    // Starts the session, its one monitor `monitor` ("WIDTHxHEIGHT") in
    // size, and waits, with a bound, until its X display is up.
    explicit WaylandSession(const std::string& monitor = "1280x1024");
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Xwayland's display, such as ":1".
    const std::string& xDisplay() const { return xDisplay_; }

    // The environment a program of the session has, DISPLAY aside:
    // WAYLAND_DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR and HOME. While the
    // session lasts, this process has its XAUTHORITY too.
    const std::vector<std::string>& environment() const { return environment_; }

private:
    void end();  // the whole session, and its folder

    std::string folder_;
    std::unique_ptr<Child> session_;
    std::string xDisplay_;
    std::vector<std::string> environment_;
    std::optional<std::string> authorityBefore_;
};

}  // namespace testing_support
