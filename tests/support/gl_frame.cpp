/*
 * Both functions act on the GLX drawable current on the calling thread, so a context must be made
 * current before either is called.
 */
#include "support/gl_frame.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <chrono>
#include <thread>

#include "support/x_capture.h"

namespace testing_support {

bool waitUntilWindowShown() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        XSync(display, False);
        if (isViewable(display, window)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Frame readPresentedFrame() {
    // Finishes pending GL drawing first, since the capture reads from the X server, not through
    // GL.
    glFinish();
    return captureWindow(glXGetCurrentDisplay(), glXGetCurrentDrawable());
}

}  // namespace testing_support
