#include "Standard_Streams.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Platform {

void Open_Closed_Standard_Streams() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is the one just found closed.
        const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != descriptor)
            ::close(opened);
    }
}

bool Write_Without_Waiting(std::FILE* stream, const std::string& text) {
    std::fflush(stream);
    const int descriptor = ::fileno(stream);
    pollfd ready{descriptor, POLLOUT, 0};
    if (descriptor < 0 || ::poll(&ready, 1, 0) != 1 || !(ready.revents & POLLOUT))
        return false;
    // A SIGPIPE of this write is held back and taken away again, so that
    // a closed pipe only fails the write.
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool already_pending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EPIPE && !already_pending) {
        const timespec none{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written == ssize_t(text.size());
}

}
