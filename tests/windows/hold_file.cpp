// Holds a file open as a program reading it would, sharing it for reading
// only, so that Windows refuses to delete it, until the program is ended
// (or ten minutes have passed).
//   hold_file.exe PATH
// says "holding" on standard error once the file is held.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: hold_file.exe PATH\n", stderr);
        return 2;
    }
    const HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::fputs("holding\n", stderr);
    std::fflush(stderr);
    Sleep(10 * 60 * 1000);
    CloseHandle(file);
    return 0;
}
