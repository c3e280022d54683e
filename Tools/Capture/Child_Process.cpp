/*
 * Runs helper programs for the capture with waits that always end. Start_Process sends a child's
 * stdout to /dev/null and its stderr to an in-memory file from Make_Message_File, and feeds its
 * stdin from a given pipe or /dev/null. Open_Pipe_Writer wraps that pipe in a FILE whose writes
 * give up after a quiet spell or on a stop signal. Wait_For_Process polls the child and kills it
 * through Kill_Process on a stop signal or when its output file stops changing. Last_Line then
 * pulls the child's last message for an error.
 */
#include "Child_Process.h"

#include "Stop_Signal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

bool Is_On_Path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "";
    size_t start = 0;
    // The <= lets a trailing colon yield a last, empty entry. An empty entry means the current
    // directory, so "/usr/bin:" searches "." last, and an unset PATH searches only ".".
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        std::string directory = directories.substr(start, end - start);
        std::string candidate = (directory.empty() ? std::string(".") : directory) + "/" + program;
        struct stat status;
        // The candidate must be a regular file and executable, so a directory that has the
        // program's name is passed over.
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

int Make_Message_File(const char* name) {
    // MFD_CLOEXEC keeps this fd out of other children. The dup2 in Start_Process gives the child
    // its own copy as stderr, and dup2 does not carry the flag over.
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot make a file for the messages of ") + name + ": " +
                                 std::strerror(errno));
    return fd;
}

pid_t Start_Process(const std::vector<std::string>& arguments, int stdin_fd, int messages_fd) {
    // argv points into the strings of arguments, which must stay alive until the spawn returns.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, messages_fd, STDERR_FILENO);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0]. It returns an error number instead of setting errno,
    // hence strerror(result).
    int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(result));
    return pid;
}

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at the child, its output and the stop signals.
constexpr auto Wait_Step = std::chrono::milliseconds(10);
// The longest a write waits on the pipe before it looks for a stop signal
// again, should one have come just before the wait began.
constexpr int Pipe_Step_Ms = 100;

// This matches a shell's convention: a child killed by SIGKILL gives 137.
int Exit_Code(int status) { return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status); }

// Any write changes a file's size or its modification time.
std::pair<off_t, long long> Written_State(const std::string& path) {
    // A missing file reads as size -1, so the output's first appearance counts as a change.
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return {-1, 0};
    return {status.st_size, status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
}

}

// The hang timer restarts at each change to the output file, so a child that writes slowly but
// steadily is never stopped. The child, the signals and the file are looked at every 10 ms.
int Wait_For_Process(pid_t pid, const std::string& name, const std::string& output, int timeout_ms) {
    auto written = Written_State(output);
    Clock::time_point last_change = Clock::now();
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return Exit_Code(status);
        // Any waitpid failure other than an interruption, such as ECHILD, is reported as exit code
        // 127.
        if (ended < 0 && errno != EINTR)
            return 127;
        if (Stop_Signal() != 0) {
            Kill_Process(pid);
            throw std::runtime_error("stopped");
        }
        const auto now_written = Written_State(output);
        if (now_written != written) {
            written = now_written;
            last_change = Clock::now();
        } else if (Clock::now() - last_change >= std::chrono::milliseconds(timeout_ms)) {
            // The seconds in the message are truncated: a timeout of 60000 ms reads "60 s".
            Kill_Process(pid);
            throw std::runtime_error(name + " wrote nothing for " + std::to_string(timeout_ms / 1000) +
                                     " s, so it was stopped");
        }
        std::this_thread::sleep_for(Wait_Step);
    }
}

void Kill_Process(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string Last_Line(int messages_fd) {
    std::string text;
    char buffer[4096];
    ssize_t count;
    // pread reads from offset 0 without moving the file position, which the child shares through
    // its stderr.
    for (off_t at = 0; (count = ::pread(messages_fd, buffer, sizeof buffer, at)) > 0; at += count)
        text.append(buffer, size_t(count));
    std::istringstream log(text);
    std::string line, last;
    while (std::getline(log, line)) {
        // Lines holding only spaces, tabs or carriage returns are skipped, so a trailing blank
        // line never hides the real last one.
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            last = line;
    }
    return last;
}

namespace {

// The cookie that fopencookie hands to the functions below. It is allocated by Open_Pipe_Writer
// and freed by Close_Pipe.
struct Pipe_Writer {
    int fd;
    int timeout_ms;
};

ssize_t Write_To_Pipe(void* cookie, const char* data, size_t size) {
    auto* pipe = static_cast<Pipe_Writer*>(cookie);
    size_t written = 0;
    // The deadline limits each quiet spell, not the whole call. Every partial write moves it
    // forward, so a large frame fed to a slow but steady reader never times out.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(pipe->timeout_ms);
    // What was written before a failure is counted, so the stream's
    // position stays true.
    auto failed = [&](int error) {
        errno = error;
        return written > 0 ? ssize_t(written) : -1;
    };
    while (written < size) {
        ssize_t count = ::write(pipe->fd, data + written, size - written);
        if (count > 0) {
            written += size_t(count);
            deadline = Clock::now() + std::chrono::milliseconds(pipe->timeout_ms);
            continue;
        }
        // The fd is non-blocking, so a full pipe returns EAGAIN, which means wait, not fail.
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            return failed(errno);
        if (Stop_Signal() != 0)
            return failed(EINTR);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return failed(ETIMEDOUT);
        // The wait for room lasts at most Pipe_Step_Ms, so a stop signal is noticed within 100 ms.
        pollfd ready{pipe->fd, POLLOUT, 0};
        ::poll(&ready, 1, int(std::min<long long>(left, Pipe_Step_Ms)));
    }
    return ssize_t(written);
}

int Close_Pipe(void* cookie) {
    auto* pipe = static_cast<Pipe_Writer*>(cookie);
    const int result = ::close(pipe->fd);
    delete pipe;
    return result;
}

}

std::FILE* Open_Pipe_Writer(int fd, int timeout_ms) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto* pipe = new Pipe_Writer{fd, timeout_ms};
    // With no read, seek or close functions other than these, the stream can only be written.
    std::FILE* stream = ::fopencookie(pipe, "w", cookie_io_functions_t{nullptr, Write_To_Pipe, nullptr, Close_Pipe});
    if (stream == nullptr)
        delete pipe;
    return stream;
}
