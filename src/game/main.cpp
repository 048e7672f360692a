#include "controls/handlers.h"
#include "game/command_line.h"
#include "game/game.h"
#include "platform/display_check.h"
#include "platform/main_loop.h"
#include "platform/report.h"
#include "platform/standard_streams.h"
#include "platform/toolkit.h"

namespace {

// Exit code for a command line the game cannot start with.
constexpr int kBadCommandLine = 2;

// Exit code for a display that cannot be opened, the toolkit's own.
constexpr int kNoDisplay = 1;

}  // namespace

int main(int argc, char** argv) {
    openClosedStandardStreams();
    CommandLine line(argc, argv);
    if (const auto& why = line.refusal()) {
        reportToUser(*why);
        return kBadCommandLine;
    }
    if (const auto display = unopenableDisplay(line.display())) {
        reportToUser(displayRefusal(*display));
        return kNoDisplay;
    }

    initScene(line.argc(), line.argv());
    glutDisplayFunc(onTick);
    tickWhenIdle(onTick);
    glutMouseFunc(onMouse);
    glutKeyboardFunc(onKey);
    glutSpecialFunc(onSpecialKey);
    runEventLoop();
    return 0;
}
