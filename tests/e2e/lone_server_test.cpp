// The game on an X server where it is the only client, as under xinit or in
// a kiosk: such a server resets whenever its last client leaves, and a
// client that connects while it resets is turned away. The test watches the
// screen through the server's screen file, so that it is no client itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/game_process.h"
#include "support/process.h"
#include "support/x_server.h"

namespace {

using namespace testing_support;

// A folder of the test's own, removed when it goes.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "qx-lone-server-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = name;
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Waits, up to kPatience, until `holds` is true of the screen's top left
// corner, where the game's window stands; false once `child` has ended.
bool waitForCorner(const std::string& folder, Child& child, bool (*holds)(Rgb), bool whileRunning) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto corner = screenPixel(folder, 2, 2);
        if (corner && holds(*corner)) {
            return true;
        }
        if (whileRunning && !child.running()) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(LoneServer, EveryStartReachesTheFirstFrame) {
    constexpr int kStarts = 200;
    ScratchFolder screen;
    XServer server({/*resetsWhenLastClientLeaves=*/true, screen.path()});
    for (int start = 1; start <= kStarts; ++start) {
        Child game = Child::start({QX_EXECUTABLE}, {"DISPLAY=" + server.display()}, {}, /*captureStderr=*/true);
        ASSERT_TRUE(waitForCorner(screen.path(), game, isBackgroundGrey, true))
            << "start " << start << " of " << kStarts << " showed no frame: " << game.stderrText();
        game.kill(SIGTERM);
        // Its window gone, the server shows its own background there again
        // and resets; the next start finds it ready.
        ASSERT_TRUE(waitForCorner(
            screen.path(), game, [](Rgb c) { return !isBackgroundGrey(c); }, false))
            << "the window stayed after start " << start;
    }
}

}  // namespace
