// The in-memory data buffer.
#include "buffers/rkDataBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "buffers/rkSensorData.h"

namespace {

constexpr int kNoError = 0;
constexpr int kDataError = 1;
constexpr int kBaselineError = 2;
constexpr int kEmptySubsetError = 4;
constexpr int kMemoryError = 5;

constexpr int kGoodFlag = 0;
constexpr int kDroppedFlag = 1;

// a * b, false when it does not fit a size_t.
bool times(std::size_t a, std::size_t b, std::size_t &out)
{
    if (a != 0 && b > SIZE_MAX / a)
        return false;
    out = a * b;
    return true;
}

// Values, row pointers and the pointer levels above them for `blocks`
// groups of `channels` rows of `length` values. Throws std::bad_alloc.
struct Levels {
    std::vector<double> values;
    std::vector<double *> rows;
    std::vector<double **> blocks;

    Levels(std::size_t nblocks, std::size_t channels, std::size_t length)
    {
        std::size_t nrows = 0;
        std::size_t nvalues = 0;
        if (!times(nblocks, channels, nrows) || !times(nrows, length, nvalues)
            || nvalues > values.max_size() || nrows > rows.max_size())
            throw std::bad_alloc();
        values.resize(nvalues);
        rows.resize(nrows);
        blocks.resize(nblocks);
        for (std::size_t r = 0; r < nrows; ++r)
            rows[r] = values.data() + r * length;
        for (std::size_t b = 0; b < nblocks; ++b)
            blocks[b] = rows.data() + b * channels;
    }
};

// Rows of the kept channels of every block, and the block pointers.
void pick(const std::vector<double *> &rows, std::size_t nblocks, std::size_t channels,
          const std::vector<int> &keep, std::vector<double *> &newRows,
          std::vector<double **> &newBlocks)
{
    newRows.resize(nblocks * keep.size());
    newBlocks.resize(nblocks);
    for (std::size_t b = 0; b < nblocks; ++b) {
        for (std::size_t k = 0; k < keep.size(); ++k)
            newRows[b * keep.size() + k] = rows[b * channels + static_cast<std::size_t>(keep[k])];
        newBlocks[b] = newRows.data() + b * keep.size();
    }
}

template <class V>
void release(std::vector<V> &v)
{
    std::vector<V>().swap(v);
}

bool inRange(int index, int count) { return index >= 0 && index < count; }

} // namespace

rkDataBuffer::rkDataBuffer(int epochs, int channels, int points, int timeInstants, int epochsBL,
                           int pointsBL)
{
    initialize(epochs, channels, points, timeInstants, epochsBL, pointsBL);
}

rkDataBuffer::~rkDataBuffer() { reset(); }

void rkDataBuffer::initialize(int epochs, int channels, int points, int timeInstants,
                              int epochsBL, int pointsBL)
{
    if (epochs <= 0 || channels <= 0 || points <= 0 || timeInstants < 0 || epochsBL < 0
        || pointsBL < 0) {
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

void rkDataBuffer::initialize()
{
    if (channels <= 0 || epochs <= 0 || points <= 0) {
        error = kDataError;
        return;
    }
    freeData();
    try {
        std::size_t blocks = 0;
        if (!times(static_cast<std::size_t>(timeInstants), static_cast<std::size_t>(epochs),
                   blocks))
            throw std::bad_alloc();
        Levels d(blocks, static_cast<std::size_t>(channels), static_cast<std::size_t>(points));
        std::vector<double ***> top(static_cast<std::size_t>(timeInstants));
        for (std::size_t t = 0; t < top.size(); ++t)
            top[t] = d.blocks.data() + t * static_cast<std::size_t>(epochs);
        if (pointsBL != 0) {
            Levels b(static_cast<std::size_t>(epochsBL), static_cast<std::size_t>(channels),
                     static_cast<std::size_t>(pointsBL));
            valuesBL.swap(b.values);
            rowsBL.swap(b.rows);
            dataBL.swap(b.blocks);
            haveBaseline = true;
        }
        values.swap(d.values);
        rows.swap(d.rows);
        epochRows.swap(d.blocks);
        data.swap(top);
        haveData = true;
        error = kNoError;
    } catch (const std::bad_alloc &) {
        freeData();
        error = kMemoryError;
    }
}

bool rkDataBuffer::isInitialized() const { return haveData; }

bool rkDataBuffer::inData(int instant, int epoch) const
{
    return haveData && inRange(instant, timeInstants) && inRange(epoch, epochs);
}

bool rkDataBuffer::inBaseline(int epochBL) const
{
    return haveBaseline && inRange(epochBL, epochsBL);
}

void rkDataBuffer::setValue(int epoch, int channel, int point, double value, int instant)
{
    error = kDataError;
    if (!inData(instant, epoch) || !inRange(channel, channels) || !inRange(point, points))
        return;
    data[instant][epoch][channel][point] = value;
    error = kNoError;
}

double rkDataBuffer::getValue(int epoch, int channel, int point, int instant)
{
    error = kDataError;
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
    if (!haveData || !inRange(instant, timeInstants))
        return nullptr;
    return data[instant];
}

double ***rkDataBuffer::getAllEpochsBL() { return haveBaseline ? dataBL.data() : nullptr; }

void rkDataBuffer::setAbsSubSet(int start, int length) { subset.setAbs(start, length); }
void rkDataBuffer::setRelSubSet(int start, int length) { subset.setRel(start, length); }
void rkDataBuffer::setAbsSubSetBL(int start, int length) { subsetBL.setAbs(start, length); }
void rkDataBuffer::setRelSubSetBL(int start, int length) { subsetBL.setRel(start, length); }

int rkDataBuffer::getSubSet(int which) const { return subset.get(which); }

int rkDataBuffer::getSubSetBL(int which)
{
    error = subsetBL.defined(which) ? kNoError : kEmptySubsetError;
    return subsetBL.get(which);
}

void rkDataBuffer::freeData()
{
    release(data);
    release(epochRows);
    release(rows);
    release(values);
    release(dataBL);
    release(rowsBL);
    release(valuesBL);
    haveData = false;
    haveBaseline = false;
}

void rkDataBuffer::reset()
{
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
    if (!haveData)
        return;
    try {
        // Old channel indices of the good sensors, in increasing number.
        std::vector<int> keep;
        const int n = sensors.getNumberOfSensors();
        int channel = 0;
        for (int number = 0; number < n && channel < channels; ++number) {
            PARAMS p;
            const bool present = sensors.getSensor(number, p);
            if (present && p.flag == kDroppedFlag)
                continue;
            if (present && p.flag == kGoodFlag)
                keep.push_back(channel);
            ++channel;
        }
        const std::size_t c = static_cast<std::size_t>(channels);
        std::vector<double *> newRows;
        std::vector<double **> newBlocks;
        pick(rows, epochRows.size(), c, keep, newRows, newBlocks);
        std::vector<double ***> newTop(data.size());
        for (std::size_t t = 0; t < newTop.size(); ++t)
            newTop[t] = newBlocks.data() + t * static_cast<std::size_t>(epochs);
        std::vector<double *> newRowsBL;
        std::vector<double **> newBlocksBL;
        if (haveBaseline)
            pick(rowsBL, dataBL.size(), c, keep, newRowsBL, newBlocksBL);

        rows.swap(newRows);
        epochRows.swap(newBlocks);
        data.swap(newTop);
        if (haveBaseline) {
            rowsBL.swap(newRowsBL);
            dataBL.swap(newBlocksBL);
        }
        channels = static_cast<int>(keep.size());
    } catch (const std::bad_alloc &) {
        error = kMemoryError;
    }
}
