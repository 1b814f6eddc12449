/*
 * Forks a process per task and gathers the string each one returns through a pipe. RunInChildren
 * alternates between topping up the running children and polling their pipes, and stores each
 * result under its task's index, so the order of finishing does not matter. End of file on a pipe
 * is the sign that a child is done; only then is it reaped and its exit status checked.
 */
#include "tools/leveltool/ChildPool.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace rc::leveltool {

namespace {

struct Running {
    pid_t pid = -1;
    int fd = -1;
    size_t task = 0;
    std::string out;
};

/// Write all of the text to the descriptor.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A signal may interrupt the write before a byte is taken; try the same remainder again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

int DefaultJobs() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown.
    return n > 0 ? static_cast<int>(n) : 2;
}

std::vector<std::string> RunInChildren(const std::vector<std::function<std::string()>>& tasks, int jobs) {
    std::vector<std::string> results(tasks.size());
    std::vector<Running> running;
    size_t next = 0;
    if (jobs < 1) jobs = 1;
    while (next < tasks.size() || !running.empty()) {
        while (next < tasks.size() && static_cast<int>(running.size()) < jobs) {
            int fds[2];
            if (pipe(fds) != 0) break;
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                std::string out;
                try {
                    out = tasks[next]();
                } catch (...) {
                    out.clear();
                }
                WriteAll(fds[1], out);
                close(fds[1]);
                // _exit skips the exit handlers and stdio buffers copied from the parent, which
                // would otherwise run or be flushed twice.
                _exit(0);
            }
            // The parent must drop its write end before the next fork, or the read below would
            // never see end of file.
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                break;
            }
            running.push_back({pid, fds[0], next, {}});
            ++next;
        }
        if (running.empty()) {
            // fork or pipe failed with nothing running: run the rest here.
            for (; next < tasks.size(); ++next) results[next] = tasks[next]();
            break;
        }
        std::vector<pollfd> polls;
        for (const auto& r : running) polls.push_back({r.fd, POLLIN, 0});
        if (poll(polls.data(), polls.size(), -1) < 0 && errno != EINTR) break;
        // Backwards, so that erasing entry i leaves polls and running in step for the indices
        // still to visit.
        for (size_t i = running.size(); i-- > 0;) {
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(running[i].fd, buf, sizeof buf);
            if (n > 0) {
                running[i].out.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            close(running[i].fd);
            int status = 0;
            waitpid(running[i].pid, &status, 0);
            const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            results[running[i].task] = clean ? std::move(running[i].out) : std::string();
            running.erase(running.begin() + static_cast<long>(i));
        }
    }
    return results;
}

}  // namespace rc::leveltool
