// The capture's command line: the input is its arguments, separated by zero
// bytes. A refusal is a Usage_Error; anything else that escapes is a fault.

#include "Capture_Options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += char(data[i]);
    }
    try {
        Parse_Capture_Options(arguments);
    } catch (const Usage_Error&) {
    }
    return 0;
}
