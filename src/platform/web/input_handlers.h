// The handlers the canvas's listeners call, for the page's own presses.
#pragma once

#include "platform/input.h"

// The handlers last given to listenForInput; empty once the game has ended.
const InputHandlers& listenedHandlers();
