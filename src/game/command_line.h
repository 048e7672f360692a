// The command line as freeglut receives it.
//
// freeglut takes `-geometry` from the command line, but builds the window
// from uninitialised memory when the value does not give a full size: a
// position alone opens a window of random size, and values it cannot parse
// crash it. Such values are mended or refused here, before freeglut sees
// them; everything else passes through untouched. An option that takes a
// value but ends the line without one, which freeglut would report on a
// console a windowed program may not have, is refused here too. The display
// is the platform's to try (unopenableDisplay in platform/platform.h); what
// to say when it cannot be opened is said here, escaped and cut as a refused
// geometry is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a `-geometry` value asks for.
enum class GeometryValue {
    Full,          // a width, a height and maybe a position: freeglut serves it
    PositionOnly,  // a position and no size
    Invalid,       // not a geometry, only one of width and height, or a size out of range
};

// Classifies a value written as X programs take it: [=][WxH][{+-}X{+-}Y],
// with width and height from 1 to 8192 and offsets from 0 to 32767, the
// most an X coordinate holds.
GeometryValue classifyGeometry(std::string_view value);

// At most the first 64 bytes of `text`, fit for a terminal: bytes that are
// not printable ASCII written as \xNN, backslash and double quote escaped,
// and "..." after a cut.
std::string printableExcerpt(std::string_view text);

// The one line that tells why a `-geometry` value is refused.
std::string geometryRefusal(std::string_view value);

// The one line that tells that the display named `name` cannot be opened.
std::string displayRefusal(std::string_view name);

// The one line that tells that `option` (`-geometry`, `-display`) ends the
// command line without the value it takes.
std::string missingValueRefusal(std::string_view option);

// The arguments ready for freeglut, with every `-geometry` value that
// gives a position alone mended to the game's own size at that position.
// The first argument, the program's name, is never taken for an option.
class CommandLine {
public:
    CommandLine(int argc, char** argv);

    // Why the line cannot be used, as the one line to tell the user: a
    // `-geometry` value freeglut cannot serve, or an option left without
    // its value at the end, whichever comes first. Nothing when the line is
    // fine.
    const std::optional<std::string>& refusal() const { return refusal_; }

    // The first `-geometry` value freeglut cannot serve, if any.
    const std::optional<std::string>& refusedGeometry() const { return refused_; }

    // The `-display` value freeglut takes, the last one given, if any.
    const std::optional<std::string>& display() const { return display_; }

    // The mended arguments, in the form freeglut takes them, valid while
    // the object lives.
    int argc() const { return static_cast<int>(args_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> args_;
    std::vector<char*> pointers_;  // into args_, ending in a null pointer
    std::optional<std::string> refused_;
    std::optional<std::string> refusal_;
    std::optional<std::string> display_;
};
