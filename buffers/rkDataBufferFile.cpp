// The file-backed data buffer.
#include "buffers/rkDataBufferFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr int kNoError = 0;
constexpr int kDataError = 1;
constexpr int kBaselineError = 2;
constexpr int kEmptySubsetError = 4;
constexpr int kMemoryError = 5;

bool inRange(int index, int count) { return index >= 0 && index < count; }

// a x b records without file, or null when memory is short (or the size
// is more than an array can have).
std::unique_ptr<epoch_rec[]> allocateTable(std::size_t a, std::size_t b)
{
    // Dividing first keeps the byte count from wrapping to a small size. With 12-byte records, a
    // of 2 and a 64-bit ptrdiff_t, b may be at most 384307168202282325. The test on a comes first
    // because 0 time instants are allowed and would divide by zero.
    if (a != 0 && b > PTRDIFF_MAX / sizeof(epoch_rec) / a)
        return nullptr;
    // A shortage gives null instead of an exception, which initialize() turns into error 5. The
    // records start with file -1, so getValue refuses an epoch until setEpoch has given it a slot.
    return std::unique_ptr<epoch_rec[]>(new (std::nothrow) epoch_rec[a * b]());
}

}  // namespace

rkDataBufferFile::rkDataBufferFile() = default;

rkDataBufferFile::rkDataBufferFile(int fileIndex, const char *fileName, int epochs, int channels, int points,
                                   int timeInstants, int epochsBL, int pointsBL, int spare)
{
    initialize(fileIndex, fileName, epochs, channels, points, timeInstants, epochsBL, pointsBL, spare);
}

rkDataBufferFile::~rkDataBufferFile() { reset(); }

bool rkDataBufferFile::nameFits(const char *fileName)
{
    return fileName && std::strlen(fileName) < static_cast<std::size_t>(kNameSize);
}

// getValue decides whether to reload by slot number alone, so a renamed slot that kept its matrix
// would go on giving samples of the old file.
bool rkDataBufferFile::setName(int slot, const char *fileName)
{
    if (!inRange(slot, kFiles) || !nameFits(fileName))
        return false;
    // Clearing all 256 bytes supplies the zero byte that the copy below leaves out, and removes
    // the tail of a longer earlier name.
    std::memset(fileNames[slot], 0, kNameSize);
    std::memcpy(fileNames[slot], fileName, std::strlen(fileName));
    // The matrix loaded from this slot belongs to the old name.
    if (slot == loadedFile)
        freeBuffer();
    return true;
}

void rkDataBufferFile::initialize(int fileIndex, const char *fileName, int epochs, int channels, int points,
                                  int timeInstants, int epochsBL, int pointsBL, int spare)
{
    // Every argument is tested before reset(), because a refusal after it would already have lost
    // the old state.
    if (epochs <= 0 || channels <= 0 || points <= 0 || timeInstants < 0 || epochsBL < 0 || pointsBL < 0 ||
        !inRange(fileIndex, kDataFiles) || !nameFits(fileName)) {
        error = kDataError;
        return;
    }
    // The order matters: reset() wipes the data names and counts, so the new ones go in after it,
    // and initialize() sizes the tables from the counts.
    reset();
    setName(fileIndex, fileName);
    store(epochs, channels, points, timeInstants, epochsBL, pointsBL, spare);
    initialize();
}

// Data names are gone after this form, so they have to be given afterwards through
// initialize(fileIndex, fileName), and the records through setEpoch.
void rkDataBufferFile::initialize(int epochs, int channels, int points, int timeInstants, int epochsBL, int pointsBL,
                                  int spare)
{
    if (epochs <= 0 || channels <= 0 || points <= 0 || timeInstants < 0 || epochsBL < 0 || pointsBL < 0) {
        error = kDataError;
        return;
    }
    reset();
    store(epochs, channels, points, timeInstants, epochsBL, pointsBL, spare);
    initialize();
}

void rkDataBufferFile::store(int epochs, int channels, int points, int timeInstants, int epochsBL, int pointsBL,
                             int spare)
{
    this->epochs = epochs;
    this->channels = channels;
    this->points = points;
    this->timeInstants = timeInstants;
    this->epochsBL = epochsBL;
    this->pointsBL = pointsBL;
    this->spare = spare;
}

// Existing tables and their records stay. With counts still 0 the name is stored all the same, and
// initialize() then gives error 1. The slot is tested here because setName would also accept 100
// to 199.
void rkDataBufferFile::initialize(int fileIndex, const char *fileName)
{
    if (!inRange(fileIndex, kDataFiles) || !setName(fileIndex, fileName)) {
        error = kDataError;
        return;
    }
    initialize();
}

void rkDataBufferFile::initializeBL(int fileIndex, const char *fileName)
{
    if (!inRange(fileIndex, kFiles - kDataFiles) || !setName(kDataFiles + fileIndex, fileName)) {
        error = kDataError;
        return;
    }
    initialize();
}

void rkDataBufferFile::initialize()
{
    if (channels <= 0 || epochs <= 0 || points <= 0) {
        error = kDataError;
        return;
    }
    // New tables wait in locals until both requests have succeeded, so a failure for the baseline
    // leaves the members as they were.
    std::unique_ptr<epoch_rec[]> table;
    std::unique_ptr<epoch_rec[]> tableBL;
    if (!epochTable) {
        table = allocateTable(static_cast<std::size_t>(timeInstants), static_cast<std::size_t>(epochs));
        if (!table) {
            error = kMemoryError;
            return;
        }
    }
    if (epochsBL != 0 && !epochTableBL) {
        tableBL = allocateTable(static_cast<std::size_t>(epochsBL), 1);
        if (!tableBL) {
            error = kMemoryError;
            return;
        }
    }
    if (table)
        epochTable = std::move(table);
    if (tableBL)
        epochTableBL = std::move(tableBL);
    error = kNoError;
}

bool rkDataBufferFile::isInitialized() const { return epochTable != nullptr; }

// The table is tested as well as the counts, because freeData() drops the tables and leaves the
// counts.
bool rkDataBufferFile::inData(int instant, int epoch) const
{
    return epochTable && inRange(instant, timeInstants) && inRange(epoch, epochs);
}

bool rkDataBufferFile::inBaseline(int epochBL) const { return epochTableBL && inRange(epochBL, epochsBL); }

// The slot and start column are stored untested; getValue checks them when the epoch is read.
void rkDataBufferFile::setEpoch(int instant, int epoch, int start, int fileIndex, int extra)
{
    error = kDataError;
    if (!inData(instant, epoch))
        return;
    // Records lie instant by instant: with 10 epochs, instant 2 and epoch 3 give index 23. The
    // cast comes before the product, which could overflow as an int.
    epochTable[static_cast<std::size_t>(instant) * epochs + epoch] = {start, fileIndex, extra};
    error = kNoError;
}

void rkDataBufferFile::setEpochBL(int epochBL, int start, int fileIndex, int extra)
{
    error = kBaselineError;
    if (!inBaseline(epochBL))
        return;
    epochTableBL[static_cast<std::size_t>(epochBL)] = {start, fileIndex, extra};
    error = kNoError;
}

epoch_rec rkDataBufferFile::getEpochParameters(int epoch, int instant)
{
    error = kDataError;
    if (!inData(instant, epoch))
        return epoch_rec{};
    error = kNoError;
    return epochTable[static_cast<std::size_t>(instant) * epochs + epoch];
}

epoch_rec rkDataBufferFile::getEpochBLParameters(int epochBL, int /*instant*/)
{
    error = kBaselineError;
    if (!inBaseline(epochBL))
        return epoch_rec{};
    error = kNoError;
    return epochTableBL[static_cast<std::size_t>(epochBL)];
}

double *const *rkDataBufferFile::getValue(int epoch, int instant, double *const *destination)
{
    error = kDataError;
    if (!destination || !inData(instant, epoch))
        return nullptr;
    const epoch_rec r = epochTable[static_cast<std::size_t>(instant) * epochs + epoch];
    if (r.file < 0 || r.file >= kFiles)
        return nullptr;
    // From here a failed load() returns null with error 0, because load() does not set the error.
    // Callers must therefore test the returned pointer and not just getError().
    error = kNoError;
    if (loadedFile != r.file && !load(r.file))
        return nullptr;
    // The sum is formed in 64 bits so that a large start cannot overflow. With 1000 columns and
    // 100 points, start 900 fits and 901 does not. Rows beyond the channel count are ignored.
    if (rows < channels || r.start < 0 || static_cast<int64_t>(r.start) + points > columns) {
        error = kDataError;
        return nullptr;
    }
    // All destination rows are tested before the first copy, so a refusal leaves the destination
    // untouched.
    for (int k = 0; k < channels; ++k)
        if (!destination[k]) {
            error = kDataError;
            return nullptr;
        }
    for (int k = 0; k < channels; ++k) {
        const double *row = matrix[k] + r.start;
        std::copy(row, row + points, destination[k]);
    }
    return destination;
}

// Whole-row and whole-epoch accessors pass 0 for the indices they lack. That 0 is in range
// whenever a data table exists, since initialize() builds none unless channels and points are
// positive.
bool rkDataBufferFile::testData(int epoch, int channel, int point, int instant)
{
    error = kDataError;
    if (!inData(instant, epoch) || !inRange(channel, channels) || !inRange(point, points))
        return false;
    error = kNoError;
    return true;
}

// Here the 0 passed for a missing point index can fail: with pointsBL 0 and epochsBL above 0 the
// table exists, yet each test gives error 2.
bool rkDataBufferFile::testBaseline(int epochBL, int channel, int point)
{
    error = kBaselineError;
    if (!inBaseline(epochBL) || !inRange(channel, channels) || !inRange(point, pointsBL))
        return false;
    error = kNoError;
    return true;
}

void rkDataBufferFile::setValue(int epoch, int channel, int point, double, int instant)
{
    testData(epoch, channel, point, instant);
}

double rkDataBufferFile::getValue(int epoch, int channel, int point, int instant)
{
    testData(epoch, channel, point, instant);
    return 0;
}

void rkDataBufferFile::setValueBL(int epochBL, int channel, int point, double)
{
    testBaseline(epochBL, channel, point);
}

double rkDataBufferFile::getValueBL(int epochBL, int channel, int point)
{
    testBaseline(epochBL, channel, point);
    return 0;
}

void rkDataBufferFile::setValue(int epoch, int channel, const double *, int instant)
{
    testData(epoch, channel, 0, instant);
}

void rkDataBufferFile::setValueBL(int epochBL, int channel, const double *) { testBaseline(epochBL, channel, 0); }

void rkDataBufferFile::setValue(int epoch, const double *const *, int instant) { testData(epoch, 0, 0, instant); }

void rkDataBufferFile::setValueBL(int epochBL, const double *const *) { testBaseline(epochBL, 0, 0); }

double **rkDataBufferFile::getValueBL(int epochBL)
{
    testBaseline(epochBL, 0, 0);
    return nullptr;
}

double ***rkDataBufferFile::getAllEpochs(int) { return nullptr; }
double ***rkDataBufferFile::getAllEpochsBL() { return nullptr; }
void rkDataBufferFile::reselectChannels(rkSensorData &) {}

int rkDataBufferFile::getSubSetBL(int which)
{
    error = subsetBL.defined(which) ? kNoError : kEmptySubsetError;
    return subsetBL.get(which);
}

// The old matrix goes first, so a failure leaves loadedFile at -1 and the next getValue tries
// again.
bool rkDataBufferFile::load(int fileIndex)
{
    freeBuffer();
    if (!inRange(fileIndex, kFiles) || fileNames[fileIndex][0] == '\0')
        return false;
    // rk_IO may change the text it is given; the slot keeps its name.
    char name[kNameSize];
    std::memcpy(name, fileNames[fileIndex], kNameSize);
    name[kNameSize - 1] = '\0';
    if (rk_IO::loadBinary(matrix, name, 0) != 0)
        return false;
    rows = matrix.nrows();
    columns = matrix.ncols();
    loadedFile = fileIndex;
    return true;
}

const char *rkDataBufferFile::getFileName(int slot) const { return inRange(slot, kFiles) ? fileNames[slot] : nullptr; }

void rkDataBufferFile::freeBuffer()
{
    matrix = NRMat<double>();
    rows = 0;
    columns = 0;
    loadedFile = -1;
}

// The counts and the loaded matrix stay, so initialize() can build new tables of the same size,
// whose records are again without file.
void rkDataBufferFile::freeData()
{
    epochTable.reset();
    epochTableBL.reset();
}

void rkDataBufferFile::reset()
{
    freeBuffer();
    freeData();
    startData = 0;
    subset.clear();
    subsetBL.clear();
    // With counts of 0, initialize() gives error 1 until counts are set again. The error code
    // itself is not cleared here.
    points = timeInstants = epochs = 0;
    pointsBL = epochsBL = 0;
    channels = 0;
    timeResolution = 0;
    spare = 0;
    for (int i = 0; i < kDataFiles; ++i)
        std::memset(fileNames[i], 0, kNameSize);
}
