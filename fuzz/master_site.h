// The site of fuzz_mhd: a raw file whose master header is the fuzzer's
// input. Shared with its seed writer, whose seeds agree with this raw file.
#pragma once

#include <memory>

#include "header/header640.h"
#include "header/sq_lib_conv.h"
#include "tests/fixtures/native_writer.h"

namespace fuzz {

// The raw file's own header: four magnetic channels of a raw recording.
inline std::unique_ptr<header640> master_site_raw_header()
{
    auto h = fixtures::make_header640(4);
    h->rawfile = 1;
    h->data_type = 0;
    h->nmagch = 4;
    h->ntpdata = 10000;
    sq_text::copy(h->first_name, "Raw");
    return h;
}

}  // namespace fuzz
