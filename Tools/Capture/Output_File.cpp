/*
 * Creates an output under a temporary name that mkstemp makes next to the target, and renames it
 * over the target on commit. The destructor removes the temporary name when no commit came. An
 * existing path that is not a regular file, such as a device or FIFO, is opened directly;
 * m_unfinished then stays empty, so commit and the destructor leave the path alone. close must
 * come before commit so that every buffered byte is written before the rename.
 */
#include "Output_File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The mode a file made by fopen would get.
mode_t Plain_File_Mode() {
    // umask can only be read by setting it, so the old mask is put back at once; a mask of 022
    // gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}

Output_File::Output_File(std::string path)
    : m_path(std::move(path)), m_target(std::filesystem::absolute(m_path).string()) {
    struct stat status;
    if (::stat(m_target.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw std::runtime_error("cannot write " + m_path + ": it is a directory");
    if (::stat(m_target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        m_file = std::fopen(m_target.c_str(), "wb");
        if (m_file == nullptr)
            fail("cannot write " + m_path);
        return;
    }
    std::string pattern = m_target + ".unfinished-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        fail("cannot write " + m_path);
    m_unfinished = name.data();
    ::fchmod(fd, Plain_File_Mode());
    m_file = ::fdopen(fd, "wb");
    if (m_file == nullptr) {
        // errno is saved because close and unlink may change it before fail reads it.
        const int error = errno;
        ::close(fd);
        ::unlink(m_unfinished.c_str());
        errno = error;
        fail("cannot write " + m_path);
    }
}

Output_File::~Output_File() {
    if (m_file != nullptr)
        std::fclose(m_file);
    if (!m_unfinished.empty())
        ::unlink(m_unfinished.c_str());
}

void Output_File::fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

void Output_File::close() {
    std::FILE* file = m_file;
    // m_file is cleared first, so the destructor never closes the stream a second time, even when
    // fclose fails.
    m_file = nullptr;
    if (std::fclose(file) != 0)
        fail("cannot write " + m_path);
}

void Output_File::commit() {
    if (m_unfinished.empty())
        return;
    if (::rename(m_unfinished.c_str(), m_target.c_str()) != 0)
        fail("cannot write " + m_path);
    m_unfinished.clear();
}
