// Mending the command line before the toolkit sees it.
#include "game/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how geometry values are classified, how an argument list is rewritten or refused, and how
// refusals quote what the user typed. The command-line cases build a null-terminated argv over
// strings they own and hand it to CommandLine, most of them through mended(), which returns the
// resulting arguments and, on request, the refused geometry and the refusal message. Expected
// messages that quote a geometry come from geometryRefusal() itself, so their wording is pinned in
// one place less, while the last test checks the form of that text directly.
TEST(GeometryValue, ClassifiesValuesAsTheToolkitWouldNeedThem) {
    struct Case {
        const char* value;
        GeometryValue expected;
    };
    // The whole value has to match: trailing text, an inner space or a single offset makes it
    // Invalid. The limits are tested from both sides, 8192 against 8193 for a side and 32767
    // against 32768 for an offset. A leading = and a capital X are accepted.
    const Case cases[] = {
        {"300x200+5+5", GeometryValue::Full},
        {"300x200", GeometryValue::Full},
        {"=640X480-0-0", GeometryValue::Full},
        {"1x1", GeometryValue::Full},
        {"8192x8192", GeometryValue::Full},
        {"+100+100", GeometryValue::PositionOnly},
        {"-0+20", GeometryValue::PositionOnly},
        {"=+1-1", GeometryValue::PositionOnly},
        {"00000600x600", GeometryValue::Full},  // the toolkit reads leading zeros as 600 x 600
        {"600x600+32767-32767", GeometryValue::Full},
        {"+0000000000000000000032767+0", GeometryValue::PositionOnly},
        {"600x600+32768+0", GeometryValue::Invalid},  // X coordinates are 16-bit: these would wrap
        {"600x600+40000+0", GeometryValue::Invalid},
        {"+65536+0", GeometryValue::Invalid},
        {"+0-99999999999999999999", GeometryValue::Invalid},
        {"", GeometryValue::Invalid},
        {"=", GeometryValue::Invalid},
        {"garbage", GeometryValue::Invalid},
        {"0x0", GeometryValue::Invalid},
        {"-1x-1", GeometryValue::Invalid},
        {"99999x99999", GeometryValue::Invalid},
        {"8193x600", GeometryValue::Invalid},
        {"300x", GeometryValue::Invalid},
        {"x300", GeometryValue::Invalid},
        {"300", GeometryValue::Invalid},
        {"+100", GeometryValue::Invalid},
        {"300x200+5", GeometryValue::Invalid},
        {"300x200+5+5junk", GeometryValue::Invalid},
        {"300 x200", GeometryValue::Invalid},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyGeometry(c.value), c.expected) << '"' << c.value << '"';
    }
}

// Takes the arguments by value because CommandLine gets writable pointers into them, so a caller's
// own list stays unchanged for comparison. Either out-pointer may be null when the caller does not
// need that answer.
std::vector<std::string> mended(std::vector<std::string> args, std::optional<std::string>* refused = nullptr,
                                std::optional<std::string>* refusal = nullptr) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // The closing null follows the C convention for argv and is not counted: argc comes from
    // args.size(), not argv.size().
    argv.push_back(nullptr);
    CommandLine line(static_cast<int>(args.size()), argv.data());
    if (refused != nullptr) {
        *refused = line.refusedGeometry();
    }
    if (refusal != nullptr) {
        *refusal = line.refusal();
    }
    // Mending must leave the array null-terminated at its own argc, and this is checked for each
    // list passed through here.
    EXPECT_EQ(line.argv()[line.argc()], nullptr);
    // Copies the text into new strings, since the pointers may refer to args or to line, and both
    // end with this call.
    return std::vector<std::string>(line.argv(), line.argv() + line.argc());
}

// The size goes in front of the offsets and a leading = is dropped, so =-0-0 becomes 600x600-0-0.
// The signs stay as given, and the arguments around the value keep their places.
TEST(CommandLine, GivesAPositionAloneTheGamesOwnSize) {
    EXPECT_EQ(mended({"qx", "-geometry", "+100+100"}),
              (std::vector<std::string>{"qx", "-geometry", "600x600+100+100"}));
    EXPECT_EQ(mended({"qx", "-geometry", "=-0-0", "-sync"}),
              (std::vector<std::string>{"qx", "-geometry", "600x600-0-0", "-sync"}));
}

TEST(CommandLine, LeavesEverythingElseAsItIs) {
    const std::vector<std::string> lines[] = {
        {"qx"},
        {"qx", "-geometry", "300x200+5+5"},
        {"qx", "-display", ":1", "-bogus", "+100+100"},
        {"qx", "-display", "-geometry"},  // the display's name, however odd
        {"qx", "-sync"},
        {"-geometry", "bogus"},  // the program's own name is not an option
        {"-geometry"},
    };
    for (const auto& args : lines) {
        std::optional<std::string> refused, refusal;
        // args is copied into the call, so this compares the result with the untouched original.
        EXPECT_EQ(mended(args, &refused, &refusal), args);
        EXPECT_FALSE(refused);
        // The message is streamed only when the expectation fails, which is when refusal holds a
        // value to dereference.
        EXPECT_FALSE(refusal) << *refusal;
    }
}

TEST(CommandLine, RefusesAnOptionLeftWithoutItsValueAtTheEnd) {
    struct Case {
        std::vector<std::string> args;
        std::string refusal;
    };
    const Case cases[] = {
        {{"qx", "-geometry"}, "qx: -geometry needs a value: a geometry, such as 600x600+0+0"},
        {{"qx", "-display"}, "qx: -display needs a value: an X display, such as :0"},
        {{"qx", "-display", ":1", "-geometry"}, "qx: -geometry needs a value: a geometry, such as 600x600+0+0"},
        {{"qx", "-geometry", "+5+5", "-display"}, "qx: -display needs a value: an X display, such as :0"},
        // A value the toolkit cannot serve is told first.
        {{"qx", "-geometry", "300x", "-display"}, geometryRefusal("300x")},
        // An option takes the next argument as its value, whatever it is.
        {{"qx", "-geometry", "-display"}, geometryRefusal("-display")},
    };
    for (const Case& c : cases) {
        std::optional<std::string> refusal;
        // Only the refusal matters here, so the returned list is dropped; the null check inside
        // mended still runs.
        mended(c.args, nullptr, &refusal);
        EXPECT_EQ(refusal, c.refusal) << c.args.back();
    }
}

TEST(CommandLine, RefusesTheFirstValueTheToolkitCannotServe) {
    std::optional<std::string> refused;
    // +1+1 can be mended and so is passed over; 300x is the first value refused, and the later
    // garbage does not replace it.
    mended({"qx", "-geometry", "+1+1", "-geometry", "300x", "-geometry", "garbage"}, &refused);
    EXPECT_EQ(refused, "300x");
    std::optional<std::string> refusal;
    mended({"qx", "-geometry", ""}, &refused, &refusal);
    // An empty value is still a refused one: the optional must hold an empty string, which differs
    // from holding nothing.
    EXPECT_EQ(refused, "");
    EXPECT_EQ(refusal, geometryRefusal(""));
}

TEST(CommandLine, GivesTheDisplayTheToolkitTakes) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> display;
    };
    const Case cases[] = {
        {{"qx"}, std::nullopt},
        {{"qx", "-display", ":1"}, ":1"},
        {{"qx", "-display", ":1", "-display", "host:2.0"}, "host:2.0"},  // the last, as the toolkit takes it
        {{"qx", "-display", "-geometry", "300x300"}, "-geometry"},
        {{"qx", "-geometry", "-display"}, std::nullopt},  // a geometry, refused
        {{"-display", ":1"}, std::nullopt},               // the program's own name
    };
    for (const Case& c : cases) {
        // The cases are const, while argv needs writable characters, so each case works on its own
        // copy.
        std::vector<std::string> args = c.args;
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // The temporary CommandLine lasts until the end of the full expression, and args and argv
        // outlive it.
        EXPECT_EQ(CommandLine(static_cast<int>(args.size()), argv.data()).display(), c.display) << c.args.size();
    }
}

// Each refusal that shows a value the user gave, with where it shows it.
struct Refusal {
    const char* what;
    // A plain function pointer, so that both refusal functions go through the same checks in one
    // loop.
    std::string (*line)(std::string_view);
};
const Refusal kRefusals[] = {{"geometry", geometryRefusal}, {"display", displayRefusal}};

TEST(Refusals, ShowAReadableExcerptOfTheValue) {
    struct Case {
        const char* what;
        std::string value;
        std::string shown;
    };
    // The control-byte value gives its length, 11, because the constructor would otherwise stop at
    // the embedded zero byte. The limit counts bytes of the value: 64 pass whole, while 100000
    // become the first 64 and three dots.
    const Case cases[] = {
        {"plain", "300x", "300x"},
        {"empty", "", ""},
        {"control bytes", std::string("a\nb\x1b[2Jc\0d\x7f", 11), "a\\x0ab\\x1b[2Jc\\x00d\\x7f"},
        {"bytes above ASCII", "\xc3\xa9\x9b", "\\xc3\\xa9\\x9b"},
        {"quotes and backslashes", "a\"b\\c", "a\\\"b\\\\c"},
        {"exactly 64 bytes", std::string(64, '9'), std::string(64, '9')},
        {"a long value is cut", std::string(100000, '9'), std::string(64, '9') + "..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printableExcerpt(c.value), c.shown) << c.what;
        for (const Refusal& refusal : kRefusals) {
            const std::string message = refusal.line(c.value);
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix.
            EXPECT_EQ(message.rfind("qx: ", 0), 0u) << message;
            // The quotes directly enclose the excerpt, so for a cut value the dots stand inside
            // them.
            EXPECT_NE(message.find('"' + c.shown + '"'), std::string::npos) << message;
            // The message carries no newline at all, not even a closing one, whatever bytes the
            // value holds.
            EXPECT_EQ(message.find('\n'), std::string::npos) << refusal.what << ", " << c.what;
        }
    }
}

}  // namespace
