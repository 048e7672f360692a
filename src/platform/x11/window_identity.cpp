#include "platform/window_identity.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

void labelCurrentWindow() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) {
        return;
    }

    // Xlib takes the names as writable strings but does not change them.
    char instance[sizeof kWindowInstanceName];
    char className[sizeof kWindowClassName];
    std::copy(std::begin(kWindowInstanceName), std::end(kWindowInstanceName), instance);
    std::copy(std::begin(kWindowClassName), std::end(kWindowClassName), className);
    XClassHint hint{instance, className};
    XSetClassHint(display, window, &hint);

    // The toolkit maps the window as it creates it, so the labels follow the
    // map request; the class goes out with it, before the round trip that
    // naming the pid's property takes.
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XFlush(display);
}
