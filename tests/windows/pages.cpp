// Walks an installer's pages as a person would, and tells what each shows:
// the window in front whose title starts with TITLE (the installer's, or a
// message box of it), its visible controls, and a picture of it.
//   pages.exe TITLE ACTION...
// with each ACTION one of
//   until:TEXT   waits (two minutes at most) until the window in front shows
//                TEXT in its title or a control;
//   dump         prints the window: "window <title>", then a line
//                "control <class> <id> <style in hex> <text>" for each
//                visible control, then "end";
//   click:ID     clicks its button ID (1 Next or OK, 2 Cancel, 6 Yes, 7 No);
//   shot:PATH    writes what the screen shows of it to PATH, a 24-bit BMP,
//                once it is drawn again and stays the same.
// Ends with code 1, naming the action, if one cannot be done.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::wstring widen(const char* text) {
    std::wstring wide(std::strlen(text) + 1, L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return wide;
}

std::string narrow(const std::wstring& text) {
    std::string out(text.size() * 4 + 1, '\0');
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
}

std::wstring textOf(HWND window) {
    wchar_t text[4096] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

// The visible, enabled top-level window whose title starts with the one
// looked for: with a message box up, the box, as the installer is disabled.
BOOL CALLBACK findTop(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(window) || !IsWindowEnabled(window)) {
        return TRUE;
    }
    if (textOf(window).rfind(search->title, 0) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND front(const std::wstring& title) {
    Search search{title};
    EnumWindows(findTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK collect(HWND window, LPARAM data) {
    if (IsWindowVisible(window)) {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    }
    return TRUE;
}

std::vector<HWND> controlsOf(HWND window) {
    std::vector<HWND> controls;
    EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&controls));
    return controls;
}

bool shows(HWND window, const std::wstring& text) {
    if (textOf(window).find(text) != std::wstring::npos) {
        return true;
    }
    for (HWND control : controlsOf(window)) {
        if (textOf(control).find(text) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

void dump(HWND window) {
    std::printf("window %s\n", narrow(textOf(window)).c_str());
    for (HWND control : controlsOf(window)) {
        wchar_t className[256] = {};
        GetClassNameW(control, className, 256);
        std::wstring text = textOf(control);
        for (wchar_t& c : text) {
            if (c == L'\r' || c == L'\n') {
                c = L' ';
            }
        }
        std::printf("control %s %d %08lx %s\n", narrow(className).c_str(), GetDlgCtrlID(control),
                    static_cast<unsigned long>(GetWindowLongW(control, GWL_STYLE)), narrow(text).c_str());
    }
    std::printf("end\n");
    std::fflush(stdout);
}

bool shot(HWND window, const std::wstring& path) {
    RECT r;
    GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int stride = (width * 3 + 3) & ~3;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap =
        CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return false;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Once it is drawn: the same picture in five captures in a row, a tenth
    // of a second apart (ten seconds at most).
    const size_t size = static_cast<size_t>(stride * height);
    std::vector<unsigned char> last;
    for (int same = 0, tries = 0; same < 5 && tries < 100; ++tries) {
        Sleep(100);
        BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        const auto* now = static_cast<const unsigned char*>(bits);
        same = !last.empty() && std::memcmp(last.data(), now, size) == 0 ? same + 1 : 0;
        last.assign(now, now + size);
    }
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4d42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
    FILE* out = _wfopen(path.c_str(), L"wb");
    bool written = out != nullptr;
    if (out != nullptr) {
        written = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&header, sizeof header, 1, out) == 1 &&
                  std::fwrite(bits, static_cast<size_t>(stride * height), 1, out) == 1;
        std::fclose(out);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return written;
}

// The window in front, waited for two minutes at most (a first start of
// wine's windowing in a new X server can take a while).
HWND waitForFront(const std::wstring& title) {
    for (int i = 0; i < 1200; ++i) {
        if (HWND window = front(title)) {
            return window;
        }
        Sleep(100);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: pages.exe TITLE ACTION...\n", stderr);
        return 2;
    }
    const std::wstring title = widen(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::string action = argv[i];
        bool done = false;
        if (action.rfind("until:", 0) == 0) {
            const std::wstring text = widen(action.c_str() + 6);
            for (int tries = 0; tries < 1200 && !done; ++tries) {
                HWND window = front(title);
                done = window != nullptr && shows(window, text);
                if (!done) {
                    Sleep(100);
                }
            }
        } else if (HWND window = waitForFront(title)) {
            if (action == "dump") {
                dump(window);
                done = true;
            } else if (action.rfind("click:", 0) == 0) {
                const int id = std::atoi(action.c_str() + 6);
                HWND button = GetDlgItem(window, id);
                done = button != nullptr && IsWindowEnabled(button);
                if (done) {
                    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                }
            } else if (action.rfind("shot:", 0) == 0) {
                RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                done = shot(window, widen(action.c_str() + 5));
            }
        }
        if (!done) {
            std::fprintf(stderr, "pages.exe: cannot %s\n", action.c_str());
            if (HWND window = front(title)) {
                std::fflush(stdout);
                dump(window);
            }
            return 1;
        }
    }
    return 0;
}
