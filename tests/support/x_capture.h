// Finding a program's window on the X server and capturing its picture.
#pragma once

#include <X11/Xlib.h>

#include <optional>

#include "support/frame.h"

namespace testing_support {

// True while `window` exists and is on screen.
bool isViewable(Display* display, Window window);

// The top-level window titled `title`, once it is on screen.
std::optional<Window> findViewableWindow(Display* display, const char* title);

// What the server shows of `window`, read with XGetImage. An empty frame
// (0 x 0) if the window cannot be read, such as after it has gone.
Frame captureWindow(Display* display, Window window);

}  // namespace testing_support
