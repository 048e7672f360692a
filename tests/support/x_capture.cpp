#include "support/x_capture.h"

#include <X11/Xutil.h>

#include <string>

namespace testing_support {

namespace {

// Where a colour channel sits in a pixel, from its mask.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // An empty mask has no set bit, so the loop below would never find one.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    // For mask 0xff00 the shift stops at 8, and pixel 0x123456 gives 0x34.
    while (((mask >> shift) & 1ul) == 0) {
        ++shift;
    }
    return static_cast<std::uint8_t>((pixel & mask) >> shift);
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

namespace {

// `title`'s viewable window among the children of `parent`, or, `depth`
// levels down, among theirs.
std::optional<Window> findViewableWindowUnder(Display* display, Window parent, const char* title, int depth) {
    Window root, above;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &above, &children, &count) == 0) {
        return std::nullopt;
    }
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::string(name) == title && isViewable(display, children[i])) {
                found = children[i];
            }
            XFree(name);
        }
    }
    for (unsigned i = 0; i < count && !found && depth > 0; ++i) {
        found = findViewableWindowUnder(display, children[i], title, depth - 1);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

}  // namespace

std::optional<Window> findViewableWindow(Display* display, const char* title) {
    // A window manager puts each window in a frame of its own, a child of
    // the root; without one, the window is the root's child.
    return findViewableWindowUnder(display, DefaultRootWindow(display), title, 1);
}

Frame captureWindow(Display* display, Window window) {
    // A window that has just gone is a normal case for the tests, not an
    // error that should end them.
    XSync(display, False);
    auto* previous = XSetErrorHandler(ignoreErrors);
    XWindowAttributes attributes{};
    XImage* image = nullptr;
    if (isViewable(display, window) && XGetWindowAttributes(display, window, &attributes) != 0) {
        // XGetImage also fails when part of the window lies off the screen, which gives the empty
        // frame below.
        image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    }
    // Brings in errors still on their way while they are ignored; the sync before the swap left
    // earlier ones to the previous handler.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (image == nullptr) {
        return Frame(0, 0);
    }

    Frame frame(image->width, image->height);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            frame.at(x, y) = Rgb{channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                                 channel(pixel, image->blue_mask)};
        }
    }
    XDestroyImage(image);
    return frame;
}

}  // namespace testing_support
