// The in-memory data buffer.
#include "buffers/rkDataBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "buffers/rkSensorData.h"

namespace {

constexpr int kNoError = 0;
// Shared by refused dimensions in initialize and by a bad index or null source in the data
// accessors; the baseline accessors report kBaselineError instead.
constexpr int kDataError = 1;
constexpr int kBaselineError = 2;
constexpr int kEmptySubsetError = 4;
constexpr int kMemoryError = 5;

// Sensor flags as reselectChannels reads them: a good sensor keeps its row, a dropped one has no
// row in the buffer to begin with, and any other value means a row that is now taken out.
constexpr int kGoodFlag = 0;
constexpr int kDroppedFlag = 1;

// a * b, false when it does not fit a size_t.
bool times(std::size_t a, std::size_t b, std::size_t &out)
{
    // Dividing keeps the test itself from overflowing, and a zero a is let through first because
    // it would divide by zero; the product is then 0.
    if (a != 0 && b > SIZE_MAX / a)
        return false;
    out = a * b;
    return true;
}

// An array of n zero values, or null when memory is short (or n is more
// than an array can have).
template <class T>
std::unique_ptr<T[]> allocate(std::size_t n)
{
    // The bound is checked before new, so an oversized count comes back as null like short memory.
    // A count of 0 still gives a non-null pointer, so an empty level is not mistaken for a
    // failure.
    if (n > PTRDIFF_MAX / sizeof(T))
        return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]());
}

// Values, row pointers and block pointers for `nblocks` groups of
// `channels` rows of `length` values.
struct Levels {
    // One block holds all values; rows point into values and blocks point into rows. Moving the
    // three pointers elsewhere leaves the arrays where they are, so these inner pointers stay
    // valid.
    std::unique_ptr<double[]> values;
    std::unique_ptr<double *[]> rows;
    std::unique_ptr<double **[]> blocks;

    // False (nothing kept) when memory is short.
    bool build(std::size_t nblocks, std::size_t channels, std::size_t length)
    {
        std::size_t nrows = 0;
        std::size_t nvalues = 0;
        if (!times(nblocks, channels, nrows) || !times(nrows, length, nvalues))
            return false;
        // Each allocation is tried only if the one before it succeeded, so a null blocks
        // afterwards stands for a failure at any level.
        values = allocate<double>(nvalues);
        if (values)
            rows = allocate<double *>(nrows);
        if (rows)
            blocks = allocate<double **>(nblocks);
        if (!blocks) {
            *this = Levels();
            return false;
        }
        // With 2 blocks of 3 channels and length 4 there are 6 rows and 24 values: row 4 starts at
        // value 16, and block 1 starts at row 3, so blocks[1][1] is row 4.
        for (std::size_t r = 0; r < nrows; ++r)
            rows[r] = values.get() + r * length;
        for (std::size_t b = 0; b < nblocks; ++b)
            blocks[b] = rows.get() + b * channels;
        return true;
    }
};

// New row and block pointers holding, for every block, the rows of the
// kept channels; false when memory is short.
bool pick(double *const *const *blocks, std::size_t nblocks, const std::vector<int> &keep,
          std::unique_ptr<double *[]> &newRows, std::unique_ptr<double **[]> &newBlocks)
{
    // Only pointers are copied; the samples stay where they are. With keep {0, 2}, block 1 fills
    // newRows[2] and newRows[3] from blocks[1][0] and blocks[1][2]. An empty keep succeeds with
    // blocks that have no rows.
    const std::size_t n = keep.size();
    std::size_t nrows = 0;
    if (!times(nblocks, n, nrows))
        return false;
    newRows = allocate<double *>(nrows);
    newBlocks = allocate<double **>(nblocks);
    if (!newRows || !newBlocks)
        return false;
    for (std::size_t b = 0; b < nblocks; ++b) {
        for (std::size_t k = 0; k < n; ++k)
            newRows[b * n + k] = blocks[b][keep[k]];
        newBlocks[b] = newRows.get() + b * n;
    }
    return true;
}

bool inRange(int index, int count) { return index >= 0 && index < count; }

}  // namespace

rkDataBuffer::rkDataBuffer(int epochs, int channels, int points, int timeInstants, int epochsBL, int pointsBL)
{
    initialize(epochs, channels, points, timeInstants, epochsBL, pointsBL);
}

rkDataBuffer::~rkDataBuffer() { reset(); }

void rkDataBuffer::initialize(int epochs, int channels, int points, int timeInstants, int epochsBL, int pointsBL)
{
    // Checked before reset, so refused arguments leave the present contents and dimensions alone.
    // Zero time instants pass, as do zero baseline sizes.
    if (epochs <= 0 || channels <= 0 || points <= 0 || timeInstants < 0 || epochsBL < 0 || pointsBL < 0) {
        error = kDataError;
        return;
    }
    reset();
    this->epochs = epochs;
    this->channels = channels;
    this->points = points;
    this->timeInstants = timeInstants;
    this->epochsBL = epochsBL;
    this->pointsBL = pointsBL;
    initialize();
}

// Allocates zeroed storage for the dimensions already held in the members. Subsets are kept,
// unlike in the overload with arguments, which goes through reset.
void rkDataBuffer::initialize()
{
    if (channels <= 0 || epochs <= 0 || points <= 0) {
        error = kDataError;
        return;
    }
    // The old storage goes first, so old and new are never held together. The price is that a
    // failed allocation leaves the buffer without data while its dimensions remain.
    freeData();
    const std::size_t t = static_cast<std::size_t>(timeInstants);
    const std::size_t e = static_cast<std::size_t>(epochs);
    const std::size_t c = static_cast<std::size_t>(channels);
    // Everything is built in locals and moved into the members only once all of it exists, so no
    // half-built level is ever reachable.
    Levels d;
    Levels b;
    std::unique_ptr<double ***[]> top;
    std::size_t blocks = 0;
    // Data blocks run through all epochs of one instant before the next: with 2 instants and 3
    // epochs there are 6 blocks, and instant 1, epoch 2 is block 5.
    bool ok = times(t, e, blocks) && d.build(blocks, c, static_cast<std::size_t>(points)) &&
              (top = allocate<double ***>(t)) != nullptr;
    // Without baseline points no baseline is built, dataBL stays null and the baseline accessors
    // report kBaselineError.
    if (ok && pointsBL != 0)
        ok = b.build(static_cast<std::size_t>(epochsBL), c, static_cast<std::size_t>(pointsBL));
    if (!ok) {
        error = kMemoryError;
        return;
    }
    for (std::size_t i = 0; i < t; ++i)
        top[i] = d.blocks.get() + i * e;
    values = std::move(d.values);
    rows = std::move(d.rows);
    epochRows = std::move(d.blocks);
    data = std::move(top);
    valuesBL = std::move(b.values);
    rowsBL = std::move(b.rows);
    dataBL = std::move(b.blocks);
    error = kNoError;
}

bool rkDataBuffer::isInitialized() const { return data != nullptr; }

bool rkDataBuffer::inData(int instant, int epoch) const
{
    // The null test is needed besides the ranges, because the dimensions can still be positive
    // after a failed allocation.
    return data && inRange(instant, timeInstants) && inRange(epoch, epochs);
}

bool rkDataBuffer::inBaseline(int epochBL) const { return dataBL && inRange(epochBL, epochsBL); }

void rkDataBuffer::setValue(int epoch, int channel, int point, double value, int instant)
{
    // The error is set first and cleared only at the end, so every early return reports it; the
    // other accessors that set an error follow the same pattern.
    error = kDataError;
    if (!inData(instant, epoch) || !inRange(channel, channels) || !inRange(point, points))
        return;
    data[instant][epoch][channel][point] = value;
    error = kNoError;
}

double rkDataBuffer::getValue(int epoch, int channel, int point, int instant)
{
    error = kDataError;
    // The 0 returned here looks like a stored zero; only error tells them apart.
    if (!inData(instant, epoch) || !inRange(channel, channels) || !inRange(point, points))
        return 0;
    error = kNoError;
    return data[instant][epoch][channel][point];
}

void rkDataBuffer::setValueBL(int epochBL, int channel, int point, double value)
{
    error = kBaselineError;
    if (!inBaseline(epochBL) || !inRange(channel, channels) || !inRange(point, pointsBL))
        return;
    dataBL[epochBL][channel][point] = value;
    error = kNoError;
}

double rkDataBuffer::getValueBL(int epochBL, int channel, int point)
{
    error = kBaselineError;
    if (!inBaseline(epochBL) || !inRange(channel, channels) || !inRange(point, pointsBL))
        return 0;
    error = kNoError;
    return dataBL[epochBL][channel][point];
}

void rkDataBuffer::setValue(int epoch, int channel, const double *source, int instant)
{
    error = kDataError;
    if (!source || !inData(instant, epoch) || !inRange(channel, channels))
        return;
    // The source must hold at least points values; its length cannot be checked here.
    std::copy(source, source + points, data[instant][epoch][channel]);
    error = kNoError;
}

void rkDataBuffer::setValueBL(int epochBL, int channel, const double *source)
{
    error = kBaselineError;
    if (!source || !inBaseline(epochBL) || !inRange(channel, channels))
        return;
    std::copy(source, source + pointsBL, dataBL[epochBL][channel]);
    error = kNoError;
}

void rkDataBuffer::setValue(int epoch, const double *const *source, int instant)
{
    error = kDataError;
    if (!source || !inData(instant, epoch))
        return;
    // All row pointers are checked before the first copy, so a null one leaves the epoch unchanged
    // instead of partly overwritten.
    for (int k = 0; k < channels; ++k)
        if (!source[k])
            return;
    for (int k = 0; k < channels; ++k)
        std::copy(source[k], source[k] + points, data[instant][epoch][k]);
    error = kNoError;
}

void rkDataBuffer::setValueBL(int epochBL, const double *const *source)
{
    error = kBaselineError;
    if (!source || !inBaseline(epochBL))
        return;
    for (int k = 0; k < channels; ++k)
        if (!source[k])
            return;
    for (int k = 0; k < channels; ++k)
        std::copy(source[k], source[k] + pointsBL, dataBL[epochBL][k]);
    error = kNoError;
}

double **rkDataBuffer::getValue(int epoch, int instant)
{
    error = kDataError;
    if (!inData(instant, epoch))
        return nullptr;
    error = kNoError;
    // These are the buffer's own rows, not a copy: writes through them change the data, and the
    // pointer array is freed by initialize, reset and reselectChannels.
    return data[instant][epoch];
}

double **rkDataBuffer::getValueBL(int epochBL)
{
    error = kBaselineError;
    if (!inBaseline(epochBL))
        return nullptr;
    error = kNoError;
    return dataBL[epochBL];
}

double ***rkDataBuffer::getAllEpochs(int instant)
{
    // Null is the only sign of failure here, since error is left as it was.
    if (!data || !inRange(instant, timeInstants))
        return nullptr;
    return data[instant];
}

double ***rkDataBuffer::getAllEpochsBL() { return dataBL.get(); }

void rkDataBuffer::setAbsSubSet(int start, int length) { subset.setAbs(start, length); }
void rkDataBuffer::setRelSubSet(int start, int length) { subset.setRel(start, length); }
void rkDataBuffer::setAbsSubSetBL(int start, int length) { subsetBL.setAbs(start, length); }
void rkDataBuffer::setRelSubSetBL(int start, int length) { subsetBL.setRel(start, length); }

int rkDataBuffer::getSubSet(int which) const { return subset.get(which); }

int rkDataBuffer::getSubSetBL(int which)
{
    // The value is returned even when undefined, with the error telling so; getSubSet, being
    // const, reports nothing.
    error = subsetBL.defined(which) ? kNoError : kEmptySubsetError;
    return subsetBL.get(which);
}

void rkDataBuffer::freeData()
{
    data.reset();
    epochRows.reset();
    rows.reset();
    values.reset();
    dataBL.reset();
    rowsBL.reset();
    valuesBL.reset();
}

void rkDataBuffer::reset()
{
    // Leaves error untouched, so callers set it themselves.
    freeData();
    startData = 0;
    subset.clear();
    subsetBL.clear();
    points = timeInstants = epochs = 0;
    pointsBL = epochsBL = 0;
    channels = 0;
    timeResolution = 0;
}

void rkDataBuffer::reselectChannels(rkSensorData &sensors)
{
    if (!data)
        return;
    // Old channel indices of the good sensors, in increasing number.
    std::vector<int> keep;
    try {
        const int n = sensors.getNumberOfSensors();
        int channel = 0;
        // Sensors and channels are counted separately, as dropped sensors have no row. With flags
        // good, dropped, other, good, the sensors 0, 2 and 3 are channels 0, 1 and 2, and keep
        // becomes {0, 2}. A sensor that getSensor does not find still uses up a channel, which is
        // not kept.
        for (int number = 0; number < n && channel < channels; ++number) {
            PARAMS p;
            const bool present = sensors.getSensor(number, p);
            if (present && p.flag == kDroppedFlag)
                continue;
            if (present && p.flag == kGoodFlag)
                keep.push_back(channel);
            ++channel;
        }
    } catch (const std::bad_alloc &) {
        error = kMemoryError;
        return;
    }
    const std::size_t t = static_cast<std::size_t>(timeInstants);
    const std::size_t e = static_cast<std::size_t>(epochs);
    std::unique_ptr<double *[]> newRows;
    std::unique_ptr<double **[]> newBlocks;
    std::unique_ptr<double ***[]> newTop = allocate<double ***>(t);
    std::unique_ptr<double *[]> newRowsBL;
    std::unique_ptr<double **[]> newBlocksBL;
    // Both selections are complete before any member changes, so short memory leaves the old
    // channels in place.
    if (!newTop || !pick(epochRows.get(), t * e, keep, newRows, newBlocks) ||
        (dataBL && !pick(dataBL.get(), static_cast<std::size_t>(epochsBL), keep, newRowsBL, newBlocksBL))) {
        error = kMemoryError;
        return;
    }
    for (std::size_t i = 0; i < t; ++i)
        newTop[i] = newBlocks.get() + i * e;
    // The values arrays are not replaced: the new rows still point into them, and the samples of
    // removed channels stay allocated until freeData.
    rows = std::move(newRows);
    epochRows = std::move(newBlocks);
    data = std::move(newTop);
    if (dataBL) {
        rowsBL = std::move(newRowsBL);
        dataBL = std::move(newBlocksBL);
    }
    // Set last, as the loop above is bounded by the old count. If no sensor is good this becomes
    // 0, and a later initialize() without arguments is refused.
    channels = static_cast<int>(keep.size());
}
