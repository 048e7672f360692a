#include <cstdlib>
#include <string>

#include "controls/handlers.h"
#include "game/command_line.h"
#include "game/game.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "scene/scene.h"

namespace {

// Exit code for a command line the game cannot start with.
constexpr int kBadCommandLine = 2;

// Exit code for a display that cannot be opened, freeglut's own.
constexpr int kNoDisplay = 1;

// Opens the window with `argv` going to GLUT, and plays for good.
int play(int argc, char** argv) {
    initScene(argc, argv);
    letPageReadTicks(frameCount);
    glutDisplayFunc(onTick);
    tickWhenIdle(onTick);
    listenForInput({onKey, onSpecialKey, onMouse});
    runEventLoop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    openClosedStandardStreams();
    // Where the arguments come from no user (a web page), the branch is
    // discarded: its functions need no definition there, and that build
    // links no command-line check or display check.
    if constexpr (kArgumentsFromUser) {
        CommandLine line(argc, argv);
        if (const auto& why = line.refusal()) {
            reportToUser(*why);
            return kBadCommandLine;
        }
        clearForeignDisplayVariable();
        // Tells that the display named `name` cannot be opened, and ends.
        const auto refuseDisplay = [](const std::string& name) {
            reportToUser(displayRefusal(name));
            std::exit(kNoDisplay);
        };
        if (const auto display = unopenableDisplay(line.display())) {
            refuseDisplay(*display);
        }
        whenDisplayCannotOpen(line.display(), refuseDisplay);
        return play(line.argc(), line.argv());
    } else {
        return play(argc, argv);
    }
}
