// Runs a piece of a test in a child process with a time limit, so that a
// hang fails the test within seconds instead of holding up the whole run.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace testlimit {

// What became of the child.
struct Outcome {
    bool finished;  // false: still running at the limit, and killed
    int status;     // its result (0..255) when it finished normally, else -1
};

// Forks; the child runs body() and exits with its result (low 8 bits). The
// parent waits at most limit and kills the child when it is still running.
template <class Body>
Outcome run_within(std::chrono::milliseconds limit, Body body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return {false, -1};
    if (child == 0) {
        const int result = body();
        std::fflush(nullptr);
        _exit(result & 0xFF);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return {true, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
        if (done < 0) return {false, -1};
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return {false, -1};
}

}  // namespace testlimit
