/*
 * Runs a program by fork and exec and collects how it ended and, if asked, its standard error.
 * waitFor and kill reap the child and store the result in exit_, so later calls answer from there
 * and do not wait on a pid that is gone. The pipe is emptied only when waitFor, kill or stderrText
 * runs, so a child that writes a lot can block while the parent calls none of them.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

Exit exitFromStatus(int status) {
    if (WIFSIGNALED(status)) {
        return Exit{true, WTERMSIG(status)};
    }
    return Exit{false, WEXITSTATUS(status)};
}

}  // namespace

Child Child::start(const std::vector<std::string>& argv, const std::vector<std::string>& setEnv,
                   const std::vector<std::string>& unsetEnv, bool captureStderr) {
    int errPipe[2] = {-1, -1};
    if (captureStderr && pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // A child never outlives the test that started it, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        for (const std::string& name : unsetEnv) {
            unsetenv(name.c_str());
        }
        for (const std::string& entry : setEnv) {
            const auto equals = entry.find('=');
            // Splits at the first equals sign, so "A=b=c" sets A to "b=c".
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        if (captureStderr) {
            // The copy made by dup2 lacks close-on-exec, so it survives exec while both original
            // pipe ends close.
            dup2(errPipe[1], STDERR_FILENO);
        }
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        execvp(args[0], args.data());
        // Reached only if exec fails; the caller sees exit code 127, not an exception. _exit skips
        // the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    if (captureStderr) {
        close(errPipe[1]);
        // Without this, drainStderr would block on an empty pipe while the child still runs.
        fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    }
    return Child(pid, errPipe[0]);
}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_), stderrFd_(other.stderrFd_), exit_(other.exit_), stderr_(std::move(other.stderr_)) {
    // A pid of -1 keeps the moved-from handle's destructor from killing the child.
    other.pid_ = -1;
    other.stderrFd_ = -1;
}

Child::~Child() {
    if (pid_ > 0 && running()) {
        kill(SIGKILL);
    }
    if (stderrFd_ >= 0) {
        close(stderrFd_);
    }
}

void Child::drainStderr() {
    if (stderrFd_ < 0) {
        return;
    }
    char buffer[4096];
    ssize_t got;
    while ((got = read(stderrFd_, buffer, sizeof buffer)) > 0) {
        stderr_.append(buffer, static_cast<size_t>(got));
    }
}

std::optional<Exit> Child::waitFor(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exit_) {
        drainStderr();
        int status = 0;
        const pid_t got = waitpid(pid_, &status, WNOHANG);
        if (got == pid_) {
            exit_ = exitFromStatus(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Picks up what the child wrote between the last drain and its end.
    drainStderr();
    return exit_;
}

bool Child::running() {
    return !waitFor(std::chrono::milliseconds(0));
}

Exit Child::kill(int signal) {
    // Once reaped, the pid may belong to another process, so it must not be signalled.
    if (!exit_) {
        ::kill(pid_, signal);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exit_ = exitFromStatus(status);
    }
    drainStderr();
    return *exit_;
}

const std::string& Child::stderrText() {
    drainStderr();
    return stderr_;
}

}  // namespace testing_support
