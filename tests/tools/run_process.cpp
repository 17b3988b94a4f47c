/*
 * Starts a child with posix_spawn, its output going into two pipes, and reads both through one
 * poll loop until each reports end of file or the deadline passes. Waiting on both at once
 * matters: a child blocked on a full stderr pipe would hang a reader that drained stdout first.
 * The child is reaped after the loop, and a return before that leaves status at -1.
 */
#include "tests/tools/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace aerostep::test {

std::string BatchProgram() {
    return AEROSTEP_BATCH_PROGRAM;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& dir, double timeoutSeconds,
                         const std::function<bool(const ProcessResult&)>& interrupt) {
    ProcessResult r;
    int out[2], err[2];
    // Close-on-exec, so that processes started by other threads at the same
    // time do not hold these pipes open.
    if (::pipe2(out, O_CLOEXEC) != 0) return r;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]), ::close(out[1]);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 clears close-on-exec on the copies, so the child keeps 1 and 2 while the original pipe
    // ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Applies in the child only; a relative program path would be looked up from dir.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write ends are closed next: while one stayed open, read would never report end
    // of file and the loop would run to the deadline.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]), ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]), ::close(err[0]);
        r.err = std::string("spawn failed: ") + std::strerror(spawned);
        return r;
    }

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
    bool interrupted = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0) {
        // Recomputed each round, so steady output cannot push the deadline back. Less than a
        // millisecond left truncates to 0 and counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[k]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[k].fd);
                // poll skips negative descriptors, so the other pipe can go on being watched
                // alone.
                fds[k].fd = -1;
                --open;
            }
        }
        if (interrupt && !interrupted && interrupt(r)) {
            // The loop goes on after SIGINT to collect what the child still writes.
            interrupted = true;
            ::kill(pid, SIGINT);
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // Just one of the two applies: a child killed at the deadline keeps status -1 and gets signal
    // SIGKILL.
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
    return r;
}

}  // namespace aerostep::test
