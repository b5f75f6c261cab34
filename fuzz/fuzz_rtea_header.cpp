// Fuzz target: the reader of the RTE-A header block alone, on arbitrary file bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

#include "fuzz/calibration_site.h"
#include "fuzz/fuzz_input.h"
#include "header/old_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::calibration_site();
    FILE *file = fuzz::open_bytes(data, size);
    if (file == nullptr)
        return 0;
    new (fuzz::record_storage(sizeof(header640))) header640(sq_read_rtea_header640(file));
    std::fclose(file);
    return 0;
}
