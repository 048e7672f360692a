// The platform on Windows, beside desktop.cpp's freeglut loop and callbacks.
#include <windows.h>

#include <cstdlib>

#include "platform/platform.h"

// A Windows program's standard handles are not numbers the next file takes,
// so there is nothing to mend.
void openClosedStandardStreams() {}

namespace {

bool writeAll(HANDLE handle, const std::string& text) {
    DWORD written = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

// The console of the program that started the game, if it has one. A
// program that already has a console (wine hands a windowed program its
// parent's) is refused the attachment with "access denied" and writes to
// the console it has.
bool writeToParentConsole(const std::string& text) {
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
    if (!attached && GetLastError() != ERROR_ACCESS_DENIED) {
        return false;
    }
    const HANDLE console = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool done = writeAll(console, text);
    if (console != INVALID_HANDLE_VALUE) {
        CloseHandle(console);
    }
    if (attached) {
        FreeConsole();
    }
    return done;
}

}  // namespace

// A windowed program has no console of its own: the line goes to standard
// error when that leads somewhere, else to the console the game was started
// from, else into a message box.
void reportToUser(const std::string& line) {
    const std::string text = line + "\r\n";
    if (writeAll(GetStdHandle(STD_ERROR_HANDLE), text) || writeToParentConsole(text)) {
        return;
    }
    MessageBoxA(nullptr, line.c_str(), "Qx", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void clearForeignDisplayVariable() {
    _putenv("DISPLAY=");
}

// freeglut takes a -display value for the name of a display device, and
// without one the desktop's display (DISPLAY cleared above). A -display
// value must name a device Windows opens.
std::optional<std::string> unopenableDisplay(const std::optional<std::string>& requested) {
    if (!requested) {
        return std::nullopt;
    }
    if (const HDC device = CreateDCA(requested->c_str(), nullptr, nullptr, nullptr)) {
        DeleteDC(device);
        return std::nullopt;
    }
    return requested;
}

// freeglut opens no display by name here: unopenableDisplay has tried it.
void whenDisplayCannotOpen(const std::optional<std::string>& /*requested*/,
                           void (* /*refuse*/)(const std::string& name)) {}

// The game declares itself aware of each monitor's density (its manifest),
// so Windows neither scales its window nor stretches its picture: the game
// sizes the window itself, and the picture is drawn at the display's pixels.

namespace {

// The density that window sizes are given for: 100 % in the display settings.
constexpr int kOrdinaryDotsPerInch = 96;

// The window message Windows sends when the window moves to a monitor of
// another density (Windows 8.1 and later).
constexpr UINT kDensityChanged = 0x02E0;

WNDPROC freeglutWindowProcedure = nullptr;
bool freeglutWindowIsUnicode = false;

// Takes the size Windows suggests for the new density, which keeps the
// window's room on the screen; freeglut then sees an ordinary resize.
LRESULT CALLBACK scalingWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kDensityChanged) {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    // Messages go on to freeglut in the character set its window takes.
    return freeglutWindowIsUnicode ? CallWindowProcW(freeglutWindowProcedure, window, message, wParam, lParam)
                                   : CallWindowProcA(freeglutWindowProcedure, window, message, wParam, lParam);
}

}  // namespace

// The density of the screen the window opens on (freeglut places it at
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
        // The frame freeglut's window has around its picture: title bar and
        // borders.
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
    if (window == nullptr || freeglutWindowProcedure != nullptr) {
        return;
    }
    freeglutWindowIsUnicode = IsWindowUnicode(window) != FALSE;
    const auto procedure = reinterpret_cast<LONG_PTR>(scalingWindowProcedure);
    freeglutWindowProcedure =
        reinterpret_cast<WNDPROC>(freeglutWindowIsUnicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, procedure)
                                                          : SetWindowLongPtrA(window, GWLP_WNDPROC, procedure));
}

// Windows matches a window to its program by the executable; there is no
// label to set.
void labelCurrentWindow() {}
void labelWindowAfterFirstFrame() {}

void requestQuit() {
    // freeglut's loop ends the process when it meets the quit message.
    PostQuitMessage(0);
}
