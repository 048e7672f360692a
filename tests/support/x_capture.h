// Capturing a window's picture from the X server.
#pragma once

#include <X11/Xlib.h>

#include "support/frame.h"

namespace testing_support {

// What the server shows of `window`, read with XGetImage. An empty frame
// (0 x 0) if the window cannot be read, such as after it has gone.
Frame captureWindow(Display* display, Window window);

}  // namespace testing_support
