// Starting a program as a child process and waiting for it with a bound.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// How a child ended.
struct Exit {
    bool signalled = false;  // killed by a signal rather than exiting
    int code = 0;            // the exit code, or the signal's number
};

// A running child. Its standard error can be captured; it is killed and
// reaped if it is still running when the handle goes.
class Child {
public:
    // Starts `argv[0]` (looked up on PATH when it has no slash) with `argv`.
    // Each "NAME=VALUE" of `setEnv` is set, each NAME of `unsetEnv` removed.
    static Child start(const std::vector<std::string>& argv, const std::vector<std::string>& setEnv = {},
                       const std::vector<std::string>& unsetEnv = {}, bool captureStderr = false);

    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) = delete;
    Child(const Child&) = delete;
    ~Child();

    pid_t pid() const { return pid_; }

    // Waits up to `limit` for the child to end. Returns nothing if it still
    // runs then.
    std::optional<Exit> waitFor(std::chrono::milliseconds limit);

    // True while the child has not ended.
    bool running();

    // Sends `signal`, then waits for the end.
    Exit kill(int signal);

    // What the child wrote to standard error so far (when captured).
    const std::string& stderrText();

private:
    explicit Child(pid_t pid, int stderrFd) : pid_(pid), stderrFd_(stderrFd) {}
    void drainStderr();

    pid_t pid_ = -1;
    int stderrFd_ = -1;
    std::optional<Exit> exit_;
    std::string stderr_;
};

}  // namespace testing_support
