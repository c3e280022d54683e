// zizo-sync [DIR]: plays the show in DIR (or here) and prints, per scene, how
// far each flash lies from the drum note nearest to it, then every flash
// more than one frame away. Exits 1 when there is one.

#include "Drum_Notes.h"
#include "Frame_Light.h"
#include "Sync_Check.h"
#include "Xm_Reader.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
    try {
        if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
            std::fprintf(stderr, "usage: zizo-sync [DATA_DIR]\n");
            return 2;
        }
        if (argc == 2) std::filesystem::current_path(argv[1]);
        std::ifstream file("tekno.xm", std::ios::binary);
        if (!file) throw std::runtime_error("cannot read tekno.xm");
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
        const std::vector<Flash_Sync> flashes = Match_Flashes(Capture_Lights(), Drum_Notes(Read_Xm(bytes)));
        std::fputs(Sync_Table(flashes).c_str(), stdout);
        int off = 0;
        for (const Flash_Sync& flash : flashes)
            if (std::fabs(flash.offset) > Within_One_Frame) {
                std::printf("off: %s\n", Describe(flash).c_str());
                ++off;
            }
        return off ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zizo-sync: %s\n", error.what());
        return 2;
    }
}
