#include "support/x_server.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {

namespace {

constexpr int kStartLimitMs = 30000;

// Reads the display number that Xvfb writes to `fd` once it is ready.
std::string readDisplayNumber(int fd, Child& server) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char c;
            const ssize_t got = read(fd, &c, 1);
            if (got <= 0) {
                break;
            }
            if (c == '\n') {
                return number;
            }
            number += c;
        }
        if (!server.running()) {
            break;
        }
    }
    throw std::runtime_error("Xvfb did not start; is it installed?");
}

}  // namespace

XServer::XServer() {
    int ready[2];
    if (pipe(ready) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // The write end stays open in the server, which writes its display
    // number there when it accepts connections. The screen holds the game's
    // window scaled for a display of one and a half times the density.
    server_ = std::make_unique<Child>(Child::start({"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp",
                                                    "-screen", "0", "1280x1024x24", "-ac", "-noreset"}));
    close(ready[1]);
    try {
        display_ = ":" + readDisplayNumber(ready[0], *server_);
    } catch (...) {
        close(ready[0]);
        throw;
    }
    close(ready[0]);
}

XServer::~XServer() {
    kill();
}

void XServer::kill() {
    // The server ends cleanly on SIGTERM, but may miss it while it starts
    // or shuts down; it gets a short grace, then SIGKILL.
    if (server_->running()) {
        ::kill(server_->pid(), SIGTERM);
        if (!server_->waitFor(std::chrono::seconds(5))) {
            server_->kill(SIGKILL);
        }
    }
}

const XServer& sharedXServer() {
    // Never destroyed: the toolkit may still talk to the server while the
    // process exits. The server ends with this process (see Child::start).
    static const XServer* const server = [] {
        auto* started = new XServer();
        setenv("DISPLAY", started->display().c_str(), 1);
        return started;
    }();
    return *server;
}

}  // namespace testing_support
