#include "controls/handlers.h"
#include "game/command_line.h"
#include "game/game.h"
#include "platform/main_loop.h"
#include "platform/report.h"
#include "platform/standard_streams.h"
#include "platform/toolkit.h"

namespace {

// Exit code for a command line the game cannot start with.
constexpr int kBadCommandLine = 2;

}  // namespace

int main(int argc, char** argv) {
    openClosedStandardStreams();
    CommandLine line(argc, argv);
    if (const auto& why = line.refusal()) {
        reportToUser(*why);
        return kBadCommandLine;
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
