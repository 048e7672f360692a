// The built program started with no display to open.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/process.h"

namespace {

using testing_support::Child;

TEST(NoDisplay, EndsWithTheGamesOwnLineAndCodeOne) {
    // A display name a terminal must not be handed as it is: escape
    // sequences, and far more than a line. It is shown escaped, and cut
    // after its first 64 bytes.
    const std::string hostile = ":\x1b]0;owned\x07\x1b[2J" + std::string(100000, '9');
    const std::string shown = R"(:\x1b]0;owned\x07\x1b[2J)" + std::string(49, '9') + "...";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> setEnv;
        std::vector<std::string> unsetEnv;
        std::string line;
    };
    // clang-format off
    const Case cases[] = {
        {"no DISPLAY at all", {}, {}, {"DISPLAY"}, "qx: cannot open display \"\""},
        {"a display that does not exist", {}, {"DISPLAY=:4093"}, {}, "qx: cannot open display \":4093\""},
        {"a -display that does not exist", {"-display", ":4093"}, {"DISPLAY=:4094"}, {},
         "qx: cannot open display \":4093\""},
        {"a hostile DISPLAY", {}, {"DISPLAY=" + hostile}, {},
         "qx: cannot open display \"" + shown + "\""},
        {"a hostile -display", {"-display", hostile}, {}, {},
         "qx: cannot open display \"" + shown + "\""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {QX_EXECUTABLE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Child qx = Child::start(argv, c.setEnv, c.unsetEnv, /*captureStderr=*/true);
        const auto exit = qx.waitFor(std::chrono::seconds(30));
        ASSERT_TRUE(exit) << "still running";
        EXPECT_FALSE(exit->signalled) << "signal " << exit->code;
        EXPECT_EQ(exit->code, 1);
        // That line alone: nothing from the toolkit after it.
        EXPECT_EQ(qx.stderrText(), c.line + "\n");
    }
}

}  // namespace
