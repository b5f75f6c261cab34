// The sensor list and its "SENSOR" file.
#include "buffers/rkSensorData.h"
#include "support/sq_message.h"

#include <cstring>

namespace {

constexpr int kGood = 0;
constexpr int kAdded = 1;
constexpr int kVirtual = 10;

bool isGood(int flag) { return flag == kGood; }
// Virtual sensors count as bad here, while S_BAD leaves them out: flags 0, 1 and 10 give a bad
// count of 2 but one S_BAD row.
bool isBad(int flag) { return flag != kGood; }
bool isVirtual(int flag) { return flag == kVirtual; }

bool selects(S_TYPE type, int flag)
{
    switch (type) {
    case S_ALL: return flag != kVirtual;
    case S_GOOD: return flag == kGood;
    case S_BAD: return flag != kGood && flag != kVirtual;
    }
    return false;
}

// Lets matrix() tell an unknown type, which returns 0, from a known type that selects no sensor,
// which returns 1 with no row written.
bool knownType(S_TYPE type) { return type == S_ALL || type == S_GOOD || type == S_BAD; }

// The name stays within its field and ends with a zero byte; the gaps are zero.
void tidy(PARAMS &p)
{
    p.name[sizeof p.name - 1] = '\0';
    std::memset(p.unused1, 0, sizeof p.unused1);
    std::memset(p.unused2, 0, sizeof p.unused2);
}

}  // namespace

rkSensorData::~rkSensorData() = default;

void rkSensorData::add(const PARAMS &sensor) { sensors.append(sensor.number, sensor); }

void rkSensorData::addSensor(const char *name, int number, double px, double py, double pz, double ox, double oy,
                             double oz, int i1, int i2, int i3, double d1, double d2, double d3)
{
    PARAMS p{};
    if (name)
        std::strncpy(p.name, name, sizeof p.name - 1);
    p.number = number;
    // A new sensor is not good until setSensorFlag(number, 0) is called.
    p.flag = kAdded;
    p.pos[0] = px;
    p.pos[1] = py;
    p.pos[2] = pz;
    p.ori[0] = ox;
    p.ori[1] = oy;
    p.ori[2] = oz;
    p.intPar[0] = i1;
    p.intPar[1] = i2;
    p.intPar[2] = i3;
    p.dblPar[0] = d1;
    p.dblPar[1] = d2;
    p.dblPar[2] = d3;
    add(p);
}

bool rkSensorData::getSensor(int number, PARAMS &out) const
{
    const auto *n = sensors.find(number);
    if (!n)
        return false;
    out = n->item;
    return true;
}

// The walk position belongs to the list, not to the caller: count(), matrix() and save() move the
// same cursor, so calling one of them between two getNextSensor calls loses the caller's place.
bool rkSensorData::copyCurrent(PARAMS &out) const
{
    const auto *n = sensors.cursor();
    if (!n)
        return false;
    out = n->item;
    return true;
}

bool rkSensorData::getFirstSensor(PARAMS &out)
{
    sensors.toFirst();
    return copyCurrent(out);
}

bool rkSensorData::getNextSensor(PARAMS &out)
{
    sensors.toNext();
    return copyCurrent(out);
}

bool rkSensorData::getLastSensor(PARAMS &out)
{
    sensors.toLast();
    return copyCurrent(out);
}

bool rkSensorData::setSensorFlag(int number, int flag)
{
    auto *n = sensors.find(number);
    if (!n)
        return false;
    n->item.flag = flag;
    return true;
}

int rkSensorData::getNumberOfSensors() const { return sensors.size(); }

int rkSensorData::count(bool (*selected)(int flag))
{
    int n = 0;
    PARAMS p;
    for (bool more = getFirstSensor(p); more; more = getNextSensor(p))
        if (selected(p.flag))
            ++n;
    return n;
}

int rkSensorData::getNumberOfGoodSensors() { return count(isGood); }
int rkSensorData::getNumberOfBadSensors() { return count(isBad); }
int rkSensorData::getNumberOfVirtualSensors() { return count(isVirtual); }

// The caller provides a row of at least 3 values for each selected sensor; the number is not
// tested. Rows are filled without gaps: flags 0, 1, 0 with S_GOOD put the first and third sensors
// in rows 0 and 1.
int rkSensorData::matrix(double *const *rows, S_TYPE type, bool position)
{
    if (!rows)
        return 0;
    PARAMS p;
    bool more = getFirstSensor(p);
    if (!knownType(type))
        return 0;
    int row = 0;
    for (; more; more = getNextSensor(p)) {
        if (!selects(type, p.flag))
            continue;
        const double *v = position ? p.pos : p.ori;
        for (int k = 0; k < 3; ++k)
            rows[row][k] = v[k];
        ++row;
    }
    return 1;
}

int rkSensorData::getPosMatrixD(double *const *rows, S_TYPE type) { return matrix(rows, type, true); }

int rkSensorData::getOriMatrixD(double *const *rows, S_TYPE type) { return matrix(rows, type, false); }

// The records are raw PARAMS bytes, so changing the layout of that structure changes the file
// format that load() expects.
int rkSensorData::save(std::FILE *file)
{
    if (!file)
        return 0;
    std::fwrite(kMark, 1, sizeof kMark, file);
    const int32_t n = sensors.size();
    std::fwrite(&n, sizeof n, 1, file);
    for (const auto *node = sensors.toFirst(); node; node = sensors.toNext()) {
        // Tidying a copy leaves the list unchanged, and zeroed gaps keep leftover memory out of
        // the file.
        PARAMS p = node->item;
        tidy(p);
        std::fwrite(&p, sizeof p, 1, file);
    }
    return 1;
}

int rkSensorData::load(std::FILE *file)
{
    // The list is emptied even when the file is then refused. A result of 0 means no file or a
    // wrong mark; -1 means the mark matched but the data ended early.
    reset();
    char mark[sizeof kMark];
    if (!file || std::fread(mark, 1, sizeof mark, file) != sizeof mark || std::memcmp(mark, kMark, sizeof mark) != 0)
        return 0;
    int32_t n = 0;
    if (std::fread(&n, sizeof n, 1, file) != 1) {
        sq_warn("%s", kNoCountMessage);
        return -1;
    }
    for (int32_t i = 0; i < n; ++i) {
        PARAMS p;
        // Sensors read before the shortfall stay in the list: with a count of 5 and 3 whole
        // records, the message gets 3 and 5 and the result is -1.
        if (std::fread(&p, sizeof p, 1, file) != 1) {
            sq_warn(kShortFileMessage, i, n);
            return -1;
        }
        tidy(p);
        add(p);
    }
    return 1;
}

void rkSensorData::reset() { sensors.clear(); }
