#include "support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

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

XServer::XServer(const XServerOptions& options) {
    int ready[2];
    if (pipe(ready) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // The write end stays open in the server, which writes its display
    // number there when it accepts connections. The screen holds the game's
    // window scaled for a display of one and a half times the density.
    std::vector<std::string> argv{"Xvfb",    "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp",
                                  "-screen", "0",          "1280x1024x24",           "-ac"};
    if (!options.resetsWhenLastClientLeaves) {
        argv.push_back("-noreset");
    }
    if (!options.screenFileFolder.empty()) {
        argv.insert(argv.end(), {"-fbdir", options.screenFileFolder});
    }
    server_ = std::make_unique<Child>(Child::start(argv));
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

std::optional<Rgb> screenPixel(const std::string& screenFileFolder, int x, int y) {
    // Xvfb's screen file: an XWD header of big-endian 32-bit fields, the
    // colour map, then the rows, each pixel in the byte order the header
    // gives (0: least significant byte first).
    const int fd = open((screenFileFolder + "/Xvfb_screen0").c_str(), O_RDONLY);
    if (fd < 0) {
        return std::nullopt;
    }
    unsigned char header[100];
    std::optional<Rgb> colour;
    if (pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)) {
        const auto field = [&](int index) {
            const unsigned char* at = header + 4 * index;
            return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
        };
        constexpr int kHeaderSize = 0, kByteOrder = 7, kBitsPerPixel = 11, kBytesPerLine = 12, kColours = 19;
        constexpr std::uint32_t kColourEntryBytes = 12;
        if (field(kBitsPerPixel) == 32 && field(kByteOrder) == 0) {
            const off_t offset = static_cast<off_t>(field(kHeaderSize) + field(kColours) * kColourEntryBytes +
                                                    static_cast<std::uint32_t>(y) * field(kBytesPerLine) +
                                                    static_cast<std::uint32_t>(x) * 4);
            unsigned char pixel[4];
            if (pread(fd, pixel, sizeof pixel, offset) == static_cast<ssize_t>(sizeof pixel)) {
                colour = Rgb{pixel[2], pixel[1], pixel[0]};
            }
        }
    }
    close(fd);
    return colour;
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
