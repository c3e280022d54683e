/*
 * Checks ahead of a capture that an output path can be written, and refuses with a runtime_error
 * naming the path and the reason. A file path needs its parent folder to allow new entries (write
 * and search), because a regular file is written under another name beside it and then moved over.
 * A directory path must already exist and allow new files.
 */
#include "Output_Check.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Refuse(const std::string& path, const char* reason) {
    throw std::runtime_error("cannot write " + path + ": " + reason);
}

}

void Check_Writable_File(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            Refuse(path, "it is a directory");
        if (::access(path.c_str(), W_OK) != 0)
            Refuse(path, std::strerror(errno));
        // A device or a pipe is written directly; a file is replaced by a
        // new one made beside it.
        if (!S_ISREG(status.st_mode))
            return;
    }
    std::filesystem::path directory = std::filesystem::path(path).parent_path();
    // A bare name such as shot.png has an empty parent, which means the current folder.
    if (directory.empty())
        directory = ".";
    if (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        Refuse(path, ("no folder " + directory.string()).c_str());
    if (::access(directory.c_str(), W_OK | X_OK) != 0)
        Refuse(path, std::strerror(errno));
}

void Check_Writable_Directory(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        Refuse(path, std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        Refuse(path, "it is not a directory");
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        Refuse(path, std::strerror(errno));
}
