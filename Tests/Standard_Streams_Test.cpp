// The player's standard streams: closed ones opened on /dev/null before
// anything else can take their numbers, and progress lines that a stuck or
// vanished reader can neither hold up nor kill the player with.

#include "Standard_Streams.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs `body` in a child process that a hang of 5 s ends: its exit code, or
// minus the signal that ended it.
int In_Child(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(5);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool Same_File(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}

TEST(Standard_Streams, ClosedOnesAreOpenedOnDevNullAndOpenOnesKept) {
    const std::vector<std::vector<int>> closings{{0}, {1}, {2}, {0, 2}, {0, 1, 2}, {}};
    for (const std::vector<int>& closed : closings) {
        const int result = In_Child([&] {
            struct stat null_device, before[3];
            // The open ones stand for a terminal: a file of their own each.
            for (int descriptor = 0; descriptor <= 2; ++descriptor) {
                char name[] = "/tmp/zizo-stream-XXXXXX";
                const int file = mkstemp(name);
                unlink(name);
                dup2(file, descriptor);
                close(file);
                fstat(descriptor, &before[descriptor]);
            }
            stat("/dev/null", &null_device);
            const int lowest_free = open("/dev/null", O_RDONLY);
            close(lowest_free);
            for (int descriptor : closed)
                close(descriptor);
            Platform::Open_Closed_Standard_Streams();
            for (int descriptor = 0; descriptor <= 2; ++descriptor) {
                struct stat now;
                if (fstat(descriptor, &now) != 0)
                    return 10 + descriptor; // still closed
                const bool was_closed = std::find(closed.begin(), closed.end(), descriptor) != closed.end();
                if (!Same_File(now, was_closed ? null_device : before[descriptor]))
                    return 20 + descriptor; // not what it should be
            }
            const int next = open("/dev/null", O_RDONLY);
            return next == lowest_free ? 0 : 30; // a descriptor left over, or one too many taken
        });
        EXPECT_EQ(result, 0) << "closed: " << closed.size() << " starting with " << (closed.empty() ? -1 : closed[0]);
    }
}

// A line goes whole into a pipe with room; a full pipe or one whose reader
// has gone takes nothing, at once, and the writer lives on.
TEST(Standard_Streams, AProgressLineNeverWaitsNorKills) {
    enum Reader { Reading, Stuck, Gone };
    for (Reader reader : {Reading, Stuck, Gone}) {
        const int result = In_Child([reader] {
            int ends[2];
            if (pipe(ends) != 0)
                return 40;
            std::vector<char> filler(1 << 16, 'x');
            if (reader == Stuck) {
                fcntl(ends[1], F_SETFL, O_NONBLOCK);
                while (write(ends[1], filler.data(), filler.size()) > 0) {
                }
                fcntl(ends[1], F_SETFL, 0);
            }
            if (reader == Gone)
                close(ends[0]);
            std::FILE* stream = fdopen(ends[1], "w");
            const std::string line = "zizo: fast-forward to 30:00, at 12:34";
            const bool written = Platform::Write_Without_Waiting(stream, line);
            if (written != (reader == Reading))
                return 41;
            if (reader == Reading) {
                std::string read(line.size() + 1, '\0');
                const ssize_t got = ::read(ends[0], read.data(), read.size());
                if (got != ssize_t(line.size()) || read.compare(0, line.size(), line) != 0)
                    return 42;
            }
            return 0;
        });
        EXPECT_EQ(result, 0) << "reader " << reader;
    }
}
