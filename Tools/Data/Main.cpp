// zizo-data DIR: writes the run-time data of the show into DIR.
// zizo-data --scramble IN OUT: applies the program's picture key to a file,
// which scrambles a plain JPEG file and unscrambles a scrambled one.

#include "File_Io.h"
#include "Module.h"
#include "Pictures.h"
#include "Scramble.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

namespace {

const char* const Usage =
    "Usage: zizo-data DIR\n"
    "  or:  zizo-data --scramble IN OUT\n"
    "\n"
    "Writes the show's run-time data into DIR, made when missing: the module tekno.xm\n"
    "and the pictures texture/*.jpg, texture/*.tga and tekstit/*.tga, the same bytes\n"
    "on every run. zizo and zizo-capture play it with --data DIR, or when started\n"
    "inside DIR. zizo-data searches for no data, it makes it: DIR is always named.\n"
    "\n"
    "  --scramble IN OUT  apply the show's picture key to IN and write OUT: scrambles a\n"
    "                     plain JPEG file and unscrambles a scrambled one\n"
    "  --help             this text\n";

// Creates DIR and any missing parents first, so the writes below never meet a missing directory; a
// directory that already exists is not an error. Any failure throws and reaches main's handler.
void Write_Data(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    Write_Pictures(directory);
    Write_File(directory / "tekno.xm", Compose_Tekno_Module());
}

void Scramble_File(const std::filesystem::path& in, const std::filesystem::path& out) {
    // The whole input is read before OUT is opened, so IN and OUT may name the same file.
    std::vector<uint8_t> bytes = Read_File(in);
    Scramble(bytes);
    Write_File(out, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 2 && std::string_view(argv[1]) == "--help") {
            std::fputs(Usage, stdout);
        } else if (argc == 4 && std::string_view(argv[1]) == "--scramble") {
            Scramble_File(argv[2], argv[3]);
        } else if (argc == 2 && argv[1][0] != '-') {
            Write_Data(argv[1]);
        } else {
            std::fputs(Usage, stderr);
            // Exit status 2 marks a usage error, apart from 1 for a failed write or read.
            return 2;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zizo-data: %s\n", failure.what());
        return 1;
    }
    // Reached only when help was printed or the chosen task finished without throwing.
    return 0;
}
