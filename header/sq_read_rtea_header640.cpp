// Reader of the RTE-A header block: 16-bit integers and RTE-A floats, in
// either byte order, turned into a legacy 256-channel record with channel
// geometry from the sensor code, then converted.
#include "header/old_header.h"
#include "support/rk_stream.h"
#include "support/sq_message.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "geometry/sq_lib_general.h"
#include "header/sq_lib_conv.h"
#include "header/sq_lib_header.h"

namespace {

constexpr const char *msg_no_memory = "\n ERROR! Not enough memory for the legacy header\n";

// A channel count above this, read as unsigned, means a big-endian block.
constexpr unsigned foreign_order_nchan = 1024;

// A big-endian block of 1 to 4 channels reads natively as 256 to 1024, which
// the rule above takes for this machine's order. No native block has room
// for such a count, so a count that fits the block only with its bytes
// exchanged also means a big-endian block.
bool big_endian_block(short stored)
{
    const int native = stored;
    if (static_cast<unsigned>(native) > foreign_order_nchan)
        return true;
    const int exchanged = sq_swap_short(stored);
    return native > SQ_RTEA_CHANNELS && exchanged >= 1 && exchanged <= SQ_RTEA_CHANNELS;
}

// 0.001 to the nearest RTE-A float (mantissa 0x418937 / 2^23, exponent -9):
// the calibration factor that marks an electric channel as auxiliary. An
// RTE-A float has one fraction bit less than an IEEE float, so 0.001f itself
// never comes out of one.
constexpr std::uint32_t rtea_aux_calib = 0x418937EFu;

// Reading the numbers of one block in the byte order it was written in.
class block_reader {
public:
    explicit block_reader(const rtea_header &b) : big_endian_(big_endian_block(b.nchan)) {}

    int int16(short v) const { return big_endian_ ? sq_swap_short(v) : v; }

    int code(const short &v) const { return big_endian_ ? short_pc2ieee(reinterpret_cast<const char *>(&v)) : v; }

    float real(const char (&rtea)[4]) const
    {
        if (!big_endian_)
            return float_rtea2ieee(rtea);
        char words[4];
        sq_swapb(rtea, words, 4);
        return float_rtea2ieee(words);
    }

private:
    bool big_endian_;
};

// An RTE-A bit pattern as its two words lie in this machine's memory.
float rtea_value(std::uint32_t pattern)
{
    std::uint16_t words[2] = {static_cast<std::uint16_t>(pattern >> 16), static_cast<std::uint16_t>(pattern & 0xFFFFu)};
    char bytes[4];
    std::memcpy(bytes, words, sizeof bytes);
    return float_rtea2ieee(bytes);
}

void fill_legacy(const rtea_header &b, header &h)
{
    const block_reader r(b);
    sq_old_layout::copy_text(h.first_name, sizeof h.first_name, b.first_name, sizeof b.first_name);
    sq_old_layout::copy_text(h.last_name, sizeof h.last_name, b.last_name, sizeof b.last_name);
    sq_old_layout::copy_text(h.time, sizeof h.time, b.time, sizeof b.time);
    sq_old_layout::copy_text(h.date, sizeof h.date, b.date, sizeof b.date);

    h.nchan = sq_old_layout::within_room("nchan", r.int16(b.nchan), SQ_RTEA_CHANNELS, "channels");
    h.itri = r.int16(b.itri);
    h.reserved_424 = r.int16(b.reserved_88);
    h.smpfq = static_cast<float>(r.int16(b.smpfq));
    h.reserved_440 = r.int16(b.ntp_factor_a);
    h.reserved_444 = r.int16(b.ntp_factor_b);
    h.ntpch = r.int16(b.ntpch);
    h.ntppre = r.int16(b.ntppre);
    h.navrg = r.int16(b.navrg);
    h.nover = r.int16(b.nover);
    h.reserved_1500 = r.int16(b.reserved_230);
    h.reserved_1504 = r.int16(b.reserved_234);
    h.isns = r.int16(b.isns);
    h.reserved_420 = 6;
    h.hw_low_fr = r.real(b.hw_low_fr);
    h.hw_hig_fr = r.real(b.hw_hig_fr);

    h.ntpdata = sq_old_layout::product32(h.reserved_444, h.reserved_440);
    h.rawfile = 1;
    h.header_size = SQ_RTEA_HEADER_SIZE;
    h.header_type = 2;
    h.start_reference = 0;
    h.start_data = SQ_RTEA_HEADER_SIZE;

    const float amvbit = r.real(b.amvbit);
    const float aux = rtea_value(rtea_aux_calib);
    sq_site_folders site;
    for (int i = 0; i < h.nchan; ++i)
        h.ch[i] =
            sq_old_layout::describe_channel(r.code(b.chcode[i]), h.isns, h.date, amvbit, r.real(b.calib[i]), aux, site);
    sq_old_layout::count_by_type(h);
}

}  // namespace

header640 sq_read_rtea_header640(FILE *file)
{
    header640 result{};
    if (file == nullptr)
        return result;
    std::unique_ptr<header> legacy(new (std::nothrow) header());
    if (!legacy) {
        sq_warn("%s", msg_no_memory);
        return result;
    }

    rtea_header block{};
    rk_read_at(file, &block, sizeof block, 0);

    fill_legacy(block, *legacy);
    sq_header_to_header640_into(*legacy, result);
    return result;
}
