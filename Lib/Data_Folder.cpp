#include "Data_Folder.h"

#include <stdexcept>
#include <system_error>

const char* const Installed_Data_Folder = ZIZO_DATA_DIR;

namespace {

bool Holds_Data(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_regular_file(folder / "tekno.xm", error);
}

}

std::filesystem::path Find_Data_Folder(const std::string& given, const std::filesystem::path& installed) {
    // A folder the user named is never passed over for another: playing
    // other data than the one asked for would hide the mistake.
    if (!given.empty()) {
        if (!Holds_Data(given))
            throw std::runtime_error("no tekno.xm in " + given + ": make the data there with zizo-data " + given);
        return given;
    }
    if (Holds_Data("."))
        return ".";
    if (Holds_Data(installed))
        return installed;
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    throw std::runtime_error("tekno.xm is in neither the working directory (" + here +
                             ") nor the installed folder (" + installed.string() +
                             "): make the data with zizo-data DIR and pass --data DIR");
}
