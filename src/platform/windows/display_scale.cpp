#include "platform/display_scale.h"

#include <windows.h>

// The game declares itself aware of each monitor's density (its manifest),
// so Windows neither scales its window nor stretches its picture: the game
// sizes the window itself, and the picture is drawn at the display's pixels.

namespace {

// The density that window sizes are given for: 100 % in the display settings.
constexpr int kOrdinaryDotsPerInch = 96;

// The window message Windows sends when the window moves to a monitor of
// another density (Windows 8.1 and later).
constexpr UINT kDensityChanged = 0x02E0;

WNDPROC toolkitWindowProcedure = nullptr;
bool toolkitWindowIsUnicode = false;

// Takes the size Windows suggests for the new density, which keeps the
// window's room on the screen; the toolkit then sees an ordinary resize.
LRESULT CALLBACK scalingWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kDensityChanged) {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    // Messages go on to the toolkit in the character set its window takes.
    return toolkitWindowIsUnicode ? CallWindowProcW(toolkitWindowProcedure, window, message, wParam, lParam)
                                  : CallWindowProcA(toolkitWindowProcedure, window, message, wParam, lParam);
}

}  // namespace

// The density of the screen the window opens on (the toolkit places it at
// the primary monitor's corner), as the display settings give it to a
// program aware of densities: 144 at 150 %. Where that size, with the
// window's frame, does not fit the monitor's work area (the screen without
// the taskbar), the largest that fits: the window stays square, so the
// picture keeps its shape, and no side of it is cut off by the screen.
int scaledForDisplay(int size) {
    int dotsPerInch = kOrdinaryDotsPerInch;
    if (const HDC screen = GetDC(nullptr)) {
        dotsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    int side = MulDiv(size, dotsPerInch > 0 ? dotsPerInch : kOrdinaryDotsPerInch, kOrdinaryDotsPerInch);

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        // The frame the toolkit's window has around its picture: title bar
        // and borders.
        RECT frame = {0, 0, 0, 0};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        const int width = monitor.rcWork.right - monitor.rcWork.left - (frame.right - frame.left);
        const int height = monitor.rcWork.bottom - monitor.rcWork.top - (frame.bottom - frame.top);
        const int room = width < height ? width : height;
        if (room > 0 && room < side) {
            side = room;
        }
    }
    return side;
}

void followDisplayScale() {
    const HWND window = WindowFromDC(wglGetCurrentDC());
    if (window == nullptr || toolkitWindowProcedure != nullptr) {
        return;
    }
    toolkitWindowIsUnicode = IsWindowUnicode(window) != FALSE;
    const auto procedure = reinterpret_cast<LONG_PTR>(scalingWindowProcedure);
    toolkitWindowProcedure =
        reinterpret_cast<WNDPROC>(toolkitWindowIsUnicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, procedure)
                                                         : SetWindowLongPtrA(window, GWLP_WNDPROC, procedure));
}
