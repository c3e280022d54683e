#pragma once

// Where the show's data is, for the player and the capture alike: the folder
// named on the command line, else the working directory when it holds the
// data, else the folder an installed copy keeps it in. A folder holds the
// data when tekno.xm is in it.

#include <filesystem>
#include <string>

// The installed copy's folder, a build setting (ZIZO_DATA_DIR).
extern const char* const Installed_Data_Folder;

// The folder to run in; given is the command line's folder, or "" when none
// was named. Throws std::runtime_error saying where the data was looked for.
std::filesystem::path Find_Data_Folder(const std::string& given, const std::filesystem::path& installed);
