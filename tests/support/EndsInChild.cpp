/*
 * Forks, runs the body in the child under an alarm, and turns the child's wait status into a text
 * that is empty on success. Memory is not shared back, so test failures recorded in the child are
 * lost to the parent.
 */
#include "support/EndsInChild.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

std::string EndsInChild(const std::function<void()>& body, unsigned seconds)
{
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(seconds);
        body();
        std::_Exit(0);
    }
    int status = 0;
    // A signal handled in the parent can interrupt the wait, which is then simply repeated.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return "lost the child";
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? std::string() : "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        // The default SIGALRM action kills the child, so this signal is read as the time limit.
        if (WTERMSIG(status) == SIGALRM)
            return "still running after " + std::to_string(seconds) + " s";
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) + ")";
    }
    return "ended oddly";
}

std::string InChildThenHere(const std::function<void()>& body, unsigned seconds)
{
    const std::string ended = EndsInChild(body, seconds);
    if (ended.empty())
        body();
    return ended;
}

}  // namespace test
