// What each system the game runs on does its own way, declared once.
//
// Each system implements all of it in one file: x11.cpp (Linux and the other
// X11 desktops), windows.cpp and web.cpp (a page, built with emscripten).
// The two desktop systems share freeglut's event loop and callbacks
// (desktop.cpp); the web build adds the drawing calls its toolkit lacks
// (web_gl_gaps.cpp). CMakeLists.txt names each system's files. freeglut,
// GLU and OpenGL themselves come through toolkit.h, the keys' codes through
// key_codes.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// --- The command line

// True where a user writes the command line and freeglut takes it, as on a
// desktop: the game checks it before freeglut sees it. A web page starts the
// program with its name alone, which needs no check.
#if defined(QX_PLATFORM_WEB)
inline constexpr bool kArgumentsFromUser = false;
#else
inline constexpr bool kArgumentsFromUser = true;
#endif

// --- Before anything else opens a file

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed.
//
// A program started with one of them closed would otherwise hand that number
// to the next file it opens: the X connection, say, into which the first
// line the OpenGL driver writes to "standard error" would then go, corrupting
// the protocol stream and hanging freeglut's start-up. Nothing to mend where
// the standard streams are no such numbers (Windows, a page).
void openClosedStandardStreams();

// --- Telling the user why the game cannot start

// Shows `line`, one line of text without its newline, where the user sees it:
// on standard error. A windowed program on Windows has no console of its own,
// so there it goes to standard error when that leads somewhere, else to the
// console the game was started from, else into a message box.
void reportToUser(const std::string& line);

// --- The display

// Keeps freeglut from taking the environment's DISPLAY for a display it
// cannot use. On Windows that variable, where it is set at all (under wine,
// say, or by an X server's tools), names an X display, which no display
// device has: it is cleared, so that freeglut uses the desktop's display.
// Elsewhere DISPLAY is freeglut's to read and is left alone.
void clearForeignDisplayVariable();

// Tries the display freeglut is to open: `requested`, the command line's
// -display value, when there is one, else the system's default. Gives the
// display's name, as freeglut would take it, when it cannot be opened, so
// that the game says so itself: freeglut would print the name raw, control
// bytes and all, however long. Nothing when it opens, where GLUT opens no
// display by name, or where freeglut's own open is the check (X11: see
// whenDisplayCannotOpen).
std::optional<std::string> unopenableDisplay(const std::optional<std::string>& requested);

// Where freeglut's glutInit opens the display itself and a check of its own
// would need a connection of its own (X11), has `refuse` called with the
// display's name, as freeglut takes it (`requested`, else the system's
// default), when that open fails, in place of freeglut's own report.
// `refuse` ends the process. Does nothing elsewhere.
void whenDisplayCannotOpen(const std::optional<std::string>& requested, void (*refuse)(const std::string& name));

// `size`, given in the pixels of a display of ordinary density (96 dots per
// inch), in the pixels of the display the game opens on, so that the window
// takes the same room on a denser display and is drawn sharp at its density.
// Where the windowing system scales windows itself, or leaves their size to
// the user's settings, it is `size` unchanged; so it is where the display's
// scale is known only once the display is open (X11), and
// followDisplayScale scales the window.
int scaledForDisplay(int size);

// Keeps the window that freeglut has just created, and whose OpenGL context
// is current, scaled for the display it stands on when it moves to one of
// another density. Does nothing where windows are not told of that. On X11
// it scales the window, opened at the game's own size, by the desktop's
// scale (the resource database's Xft.dpi over 96), no larger than the
// screen, and sets the viewport to it; a size from the command line stays.
void followDisplayScale();

// --- The window's identity

// The instance and class names a desktop matches the window by, to the
// game's desktop entry, its name and its icon.
inline constexpr char kWindowInstanceName[] = "qx";
inline constexpr char kWindowClassName[] = "Qx";

// Labels the window that freeglut has just created, and whose OpenGL context
// is current, with its class (WM_CLASS), which a desktop reads as it maps the
// window. Does nothing where the windowing system has no such labels.
void labelCurrentWindow();

// Gives the window labelCurrentWindow labelled what a desktop takes up
// whenever it changes, and what would otherwise hold up the first frame: on
// X11 the game's process id (_NET_WM_PID) and its icon (_NET_WM_ICON, 16 to
// 256 px), one round trip to the X server for their names and some 370 KB
// for it to take in. The desktop event loop calls it once, after its first
// idle tick, whose frame is then out. Does nothing elsewhere.
void labelWindowAfterFirstFrame();

// --- Input

// The game's handlers, with freeglut's signatures: a keyboard character, a
// special key by freeglut's code, a mouse button and its state, each with the
// pointer's place in the window. An empty one is not called.
struct InputHandlers {
    void (*key)(unsigned char key, int x, int y) = nullptr;
    void (*specialKey)(int key, int x, int y) = nullptr;
    void (*mouse)(int button, int state, int x, int y) = nullptr;
};

// Calls `handlers` for the input the game's window receives from now on,
// in place of any given before; empty handlers stop all input. On a desktop
// freeglut's callbacks serve them. In a web page they hear the canvas alone:
// its mouse buttons, and the keys the page hands on while the canvas has the
// keyboard, never one held with Ctrl, Alt or Meta, so that every other part
// of the page and the browser's own keys keep theirs.
void listenForInput(const InputHandlers& handlers);

// --- The event loop

// Makes `tick` the idle callback: called whenever the event loop has nothing
// else to do; on a desktop the first one is followed by
// labelWindowAfterFirstFrame. In a web page the browser's animation frame
// takes that place, one tick per frame shown.
void tickWhenIdle(void (*tick)());

// Enters the event loop for good.
void runEventLoop();

// Asks for the end of the program with exit code 0. The event loop takes the
// request up and ends the process; the caller goes on until then.
void requestQuit();

// --- The page

// Lets the page read `ticks`, the count of ticks so far, for its checks of
// the pace, for as long as the program runs. Nothing reads it on a desktop.
void letPageReadTicks(const std::uint32_t& ticks);
