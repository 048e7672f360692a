// Reading back what the current OpenGL window has presented.
#pragma once

#include "support/frame.h"

namespace testing_support {

// Waits, with a bound, until the current window is on screen, so that what
// is drawn into it can be read back. False if it never shows.
bool waitUntilWindowShown();

// The last frame the current window presented, as the X server shows it.
Frame readPresentedFrame();

}  // namespace testing_support
