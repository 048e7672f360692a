// The game's own window, opened by its start-up code inside the test process,
// on a private X server, for tests that draw or pump the toolkit's events.
#pragma once

#include "game/game.h"
#include "support/gl_frame.h"
#include "support/x_server.h"

// Opens the window once per process and waits until it is on screen. False
// if it never shows.
inline bool openGameWindow() {
    static const bool shown = [] {
        testing_support::sharedXServer();
        char name[] = "qx";
        char* argv[] = {name, nullptr};
        initScene(1, argv);
        return testing_support::waitUntilWindowShown();
    }();
    return shown;
}
