#pragma once

// An output written under a name of its own beside its path and moved into
// place only once it is complete, so that a capture that fails or is stopped
// leaves neither a partial file nor a changed old one. A path that is a
// device or a pipe (/dev/null, a FIFO) is written directly.

#include <cstdio>
#include <string>

class Output_File {
public:
    // Creates the file now, so that an unwritable path fails before the show.
    explicit Output_File(std::string path);
    // Without commit(): removes what was written.
    ~Output_File();
    Output_File(const Output_File&) = delete;
    Output_File& operator=(const Output_File&) = delete;

    std::FILE* stream() const { return m_file; }
    const std::string& path() const { return m_path; }
    // Closes the file with every byte written; throws when that fails.
    void close();
    // Puts the closed file in place; throws when that fails.
    void commit();

private:
    [[noreturn]] void fail(const std::string& what);

    std::string m_path;       // as given, for messages
    std::string m_target;     // absolute: the capture changes its directory
    std::string m_unfinished; // the name written to, or "" when written directly
    std::FILE* m_file = nullptr;
};
