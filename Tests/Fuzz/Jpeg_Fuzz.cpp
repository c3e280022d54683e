/*
 * Loads each fuzz input as a JPEG unless its claimed size is passed over.
 */
#include "Load_Bytes.h"
#include "Size_Limit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Jpeg_Worth_Loading(data, size))
        Load_Bytes(Load_Jpeg, data, size);
    return 0;
}
