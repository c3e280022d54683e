#pragma once

// The show's data as made for the tests, in a directory of its own that is
// the working directory while it lives: every file is a link to the
// original, so that a test can replace or remove one of them cheaply.

#include "Test_Pictures.h"

#include <filesystem>
#include <string>
#include <vector>

class Data_Copy {
public:
    Data_Copy() : m_previous(std::filesystem::current_path()) {
        const std::filesystem::path data = ZIZO_TEST_DATA;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
            if (!entry.is_regular_file())
                continue;
            const std::filesystem::path name = std::filesystem::relative(entry.path(), data);
            std::filesystem::create_directories((m_dir.path / name).parent_path());
            std::filesystem::create_symlink(entry.path(), m_dir.path / name);
            m_files.push_back(name.string());
        }
        std::filesystem::current_path(m_dir.path);
    }
    ~Data_Copy() { std::filesystem::current_path(m_previous); }

    // Puts bytes in place of the file.
    void replace(const std::string& name, const Bytes& bytes) {
        std::filesystem::remove(m_dir.path / name);
        Write_File(m_dir.path / name, bytes);
    }
    void remove(const std::string& name) { std::filesystem::remove(m_dir.path / name); }
    const std::filesystem::path& path() const { return m_dir.path; }
    // Every file of the data, relative to its directory.
    const std::vector<std::string>& files() const { return m_files; }

private:
    std::filesystem::path m_previous;
    Temp_Dir m_dir;
    std::vector<std::string> m_files;
};
