/*
 * On Windows, tries each outlet in turn until one takes the whole text; elsewhere, prints to
 * standard error.
 */
#include "platform/report.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#endif

namespace {

#ifdef _WIN32

// A missing handle, a failed write and a partial write all give false, which sends the caller to
// its next outlet.
bool writeAll(HANDLE handle, const std::string& text) {
    DWORD written = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

// The console of the program that started the game, if it has one.
bool writeToParentConsole(const std::string& text) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return false;
    }
    // CONOUT$ names the attached console itself, even where standard output is redirected.
    const HANDLE console = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool done = writeAll(console, text);
    if (console != INVALID_HANDLE_VALUE) {
        CloseHandle(console);
    }
    // Undoes the attachment above, whether or not the write succeeded.
    FreeConsole();
    return done;
}

#endif

}  // namespace

void reportToUser(const std::string& line) {
#ifdef _WIN32
    const std::string text = line + "\r\n";
    if (writeAll(GetStdHandle(STD_ERROR_HANDLE), text) || writeToParentConsole(text)) {
        return;
    }
    // Takes the bare line, without the ending added for the streams.
    MessageBoxA(nullptr, line.c_str(), "Qx", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
#else
    std::fprintf(stderr, "%s\n", line.c_str());
#endif
}
