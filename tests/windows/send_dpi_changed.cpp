// Tells the game's window that it now stands on a monitor of another pixel
// density, as Windows does when the window moves there: WM_DPICHANGED with
// the density and the window's suggested new rectangle.
//   send_dpi_changed.exe DOTS_PER_INCH GROWTH
// keeps the window's corner and suggests it GROWTH pixels wider and higher.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: send_dpi_changed.exe DOTS_PER_INCH GROWTH\n", stderr);
        return 2;
    }
    const int dotsPerInch = std::atoi(argv[1]);
    const int growth = std::atoi(argv[2]);
    const HWND window = FindWindowA(nullptr, "Qx");
    if (window == nullptr) {
        std::fputs("no window titled Qx\n", stderr);
        return 1;
    }
    RECT now;
    GetWindowRect(window, &now);
    const RECT suggested = {now.left, now.top, now.right + growth, now.bottom + growth};
    // The message takes its rectangle by address, in the window's process,
    // where Windows puts it when it sends the message itself: so it is
    // written there.
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    void* there = process ? VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT, PAGE_READWRITE) : nullptr;
    if (there == nullptr || !WriteProcessMemory(process, there, &suggested, sizeof suggested, nullptr)) {
        std::fputs("cannot write into the game's process\n", stderr);
        return 1;
    }
    SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dotsPerInch, dotsPerInch), reinterpret_cast<LPARAM>(there));
    VirtualFreeEx(process, there, 0, MEM_RELEASE);
    CloseHandle(process);
    return 0;
}
