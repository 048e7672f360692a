#include "platform/report.h"

#include <windows.h>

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
