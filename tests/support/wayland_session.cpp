#include "support/wayland_session.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kEndLimit = std::chrono::seconds(30);

}  // namespace

WaylandSession::WaylandSession(const std::string& monitor) {
    std::string name = (std::filesystem::temp_directory_path() / "qx-wayland-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    folder_ = name;
    const std::string runtime = folder_ + "/run", home = folder_ + "/home";
    mkdir(runtime.c_str(), 0700);
    mkdir(home.c_str(), 0700);
    // A socket name of its own, so that sessions at the same moment differ.
    const std::string socket = "qx-wayland-" + std::to_string(getpid()) + "-" + folder_.substr(folder_.size() - 6);
    environment_ = {"WAYLAND_DISPLAY=" + socket,
                    "XDG_RUNTIME_DIR=" + runtime,
                    "HOME=" + home,
                    "XDG_CONFIG_HOME=" + home + "/.config",
                    "XDG_CACHE_HOME=" + home + "/.cache",
                    "XDG_DATA_HOME=" + home + "/.local/share"};

    // The session's program writes the X display mutter gives it and the
    // key to it, then waits. The session is a process group of its own
    // (setsid, which a child that leads no group runs in place), so that it
    // ends whole: the bus, mutter, Xwayland and the program.
    const std::string told = folder_ + "/display";
    const std::string program = "echo \"$DISPLAY $XAUTHORITY\" >'" + told + ".new' && mv '" + told + ".new' '" + told +
                                "' && exec sleep 100000";
    std::vector<std::string> env = environment_;
    env.push_back("XDG_SESSION_TYPE=wayland");
    session_ = std::make_unique<Child>(
        Child::start({"setsid", "dbus-run-session", "--", "mutter", "--headless", "--wayland", "--virtual-monitor",
                      monitor, "--wayland-display", socket, "--", "sh", "-c", program},
                     env, {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}, /*captureStderr=*/true));

    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline && session_->running()) {
        std::ifstream in(told);
        std::string authority;
        if (in >> xDisplay_ >> authority) {
            // Xwayland lets in the clients that hold mutter's key: the
            // session's programs, and the test through Xlib, which reads
            // the key's file from the environment.
            environment_.push_back("XAUTHORITY=" + authority);
            if (const char* before = getenv("XAUTHORITY")) {
                authorityBefore_ = before;
            }
            setenv("XAUTHORITY", authority.c_str(), 1);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string said = session_->stderrText();
    end();
    throw std::runtime_error("mutter's session did not start:\n" + said);
}

WaylandSession::~WaylandSession() {
    if (authorityBefore_) {
        setenv("XAUTHORITY", authorityBefore_->c_str(), 1);
    } else {
        unsetenv("XAUTHORITY");
    }
    end();
}

void WaylandSession::end() {
    kill(-session_->pid(), SIGTERM);
    if (!session_->waitFor(kEndLimit)) {
        kill(-session_->pid(), SIGKILL);
        session_->waitFor(kEndLimit);
    }
    // What is left of the group after its leader.
    kill(-session_->pid(), SIGKILL);
    std::filesystem::remove_all(folder_);
}

}  // namespace testing_support
