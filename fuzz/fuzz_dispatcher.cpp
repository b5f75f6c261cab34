// Fuzz target: the format dispatcher on arbitrary file bytes, reaching every
// recognised format and the legacy conversion.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "fuzz/calibration_site.h"
#include "fuzz/fuzz_input.h"
#include "header/sq_lib_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::calibration_site();
    FILE *file = fuzz::open_bytes(data, size);
    if (file == nullptr)
        return 0;
    // No path: the master-header lookup has a target of its own.
    new (fuzz::record_storage(sizeof(header640))) header640(sq_read_header(file, nullptr));
    std::fclose(file);
    return 0;
}
