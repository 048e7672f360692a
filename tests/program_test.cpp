// The built program started with no display to open.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/process.h"

namespace {

using testing_support::Child;

TEST(NoDisplay, EndsWithTheToolkitsMessageAndAFailingCode) {
    struct Case {
        const char* what;
        std::vector<std::string> setEnv;
        std::vector<std::string> unsetEnv;
    };
    const Case cases[] = {
        {"no DISPLAY at all", {}, {"DISPLAY"}},
        {"a display that does not exist", {"DISPLAY=:4093"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Child qx = Child::start({QX_EXECUTABLE}, c.setEnv, c.unsetEnv, /*captureStderr=*/true);
        const auto exit = qx.waitFor(std::chrono::seconds(30));
        ASSERT_TRUE(exit) << "still running";
        EXPECT_FALSE(exit->signalled) << "signal " << exit->code;
        EXPECT_NE(exit->code, 0);
        EXPECT_NE(qx.stderrText().find("failed to open display"), std::string::npos) << qx.stderrText();
    }
}

}  // namespace
