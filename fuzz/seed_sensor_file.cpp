// Seeds of fuzz_sensor_file: sensor lists saved by rkSensorData itself, and
// the same files ending before their count and inside a record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "buffers/rkSensorData.h"
#include "fuzz/fuzz_input.h"

namespace {

std::string saved(rkSensorData &s)
{
    char *bytes = nullptr;
    std::size_t size = 0;
    FILE *out = open_memstream(&bytes, &size);
    if (out == nullptr)
        std::exit(1);
    s.save(out);
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    rkSensorData s;
    fuzz::write_seed(dir, "empty", saved(s));
    const int flags[] = {0, 1, 0, 10, 3};
    for (int n = 0; n < 5; ++n) {
        s.addSensor(n == 2 ? "A_NAME_OF_NINETEEN_" : "S", 10 + n, n, 10.0 * n, 100.0 * n, -n, 0, 1, n, 2 * n, 3 * n,
                    0.5 * n, 0.25, 0.125);
        s.setSensorFlag(10 + n, flags[n]);
    }
    const std::string five = saved(s);
    fuzz::write_seed(dir, "five", five);
    fuzz::write_seed(dir, "no_count", five.substr(0, 9));
    fuzz::write_seed(dir, "inside_a_record", five.substr(0, 11 + 2 * 120 + 60));
    // Record counts negative, huge and one short of the records.
    for (int32_t count : {-1, INT32_MIN, INT32_MAX, 1 << 30, 4}) {
        std::string bytes = five;
        std::memcpy(&bytes[7], &count, sizeof count);
        fuzz::write_seed(dir, "count" + std::to_string(count), bytes);
    }
    return 0;
}
