// The interface of the in-memory data buffer for data that stay on disk: a
// table says, for every time instant and epoch, which matrix file pair holds
// the epoch (channels in rows, samples in columns) and at which column it
// starts; reading an epoch loads that file and copies the epoch out of it.
#pragma once

#include <cstdint>
#include <memory>

#include "rkDataBuffer.h"
#include "rk_IO.h"

class rkSensorData;

// Where an epoch lies.
struct epoch_rec {
    int32_t start = 0;  // first sample column of the epoch in its file
    int32_t file = -1;  // slot of the file's name; -1 for an epoch without file
    int32_t extra = 0;  // kept for the caller
};

// Only whole epochs are read (getValue with destination rows). The other
// accessors test their indices and set the error code as the in-memory
// buffer does (1 data, 2 baseline, 0 in range) but move no data. Nothing is
// printed.
//
// getEpochBLParameters(epochBL, instant) returns the record setEpochBL
// stored for baseline epoch `epochBL`: the baseline table has one index, so
// the second index is ignored (the baseline has no time instants). It is not
// a second route to the data table; getEpochParameters is that.
class rkDataBufferFile {
public:
    static constexpr int kDataFiles = 100;  // data slots 0 to 99
    static constexpr int kFiles = 200;      // baseline slots 100 to 199
    static constexpr int kNameSize = 256;   // a name and its zero byte

    rkDataBufferFile();
    // As initialize with the same arguments on an empty buffer.
    rkDataBufferFile(int fileIndex, const char *fileName, int epochs, int channels, int points, int timeInstants,
                     int epochsBL, int pointsBL, int spare);
    virtual ~rkDataBufferFile();
    rkDataBufferFile(const rkDataBufferFile &) = delete;
    rkDataBufferFile &operator=(const rkDataBufferFile &) = delete;

    // Error 1 and nothing changed for a zero or negative epoch, channel or
    // point count, a negative instant or baseline count, a data slot outside
    // 0 to 99 or a name (null or) longer than 255 characters. Otherwise reset,
    // keep counts, name and spare, and allocate the tables.
    void initialize(int fileIndex, const char *fileName, int epochs, int channels, int points, int timeInstants,
                    int epochsBL, int pointsBL, int spare);
    void initialize(int epochs, int channels, int points, int timeInstants, int epochsBL, int pointsBL, int spare);
    // The name goes to data slot fileIndex (baseline slot 100 + fileIndex),
    // releasing a matrix loaded from that slot, then the tables that do not
    // exist yet are allocated. Error 1 and
    // nothing changed for a slot out of range or a name that does not fit.
    void initialize(int fileIndex, const char *fileName);
    void initializeBL(int fileIndex, const char *fileName);
    // Allocates the tables that do not exist yet, every record without file.
    // Error 0, 1 (a zero count) or 5 (memory; nothing kept from this call).
    void initialize();
    bool isInitialized() const;

    // The record of instant and epoch (of baseline epoch); error 1 (2) and
    // nothing stored when out of range, else 0.
    void setEpoch(int instant, int epoch, int start, int fileIndex, int extra);
    void setEpochBL(int epochBL, int start, int fileIndex, int extra);
    // Epoch first, instant second. Out of range: a record without file and
    // error 1 (2), else error 0.
    epoch_rec getEpochParameters(int epoch, int instant);
    epoch_rec getEpochBLParameters(int epochBL, int instant);

    // Copies the epoch's getPoints() samples of every channel k into
    // destination row k and returns the destination. The epoch's file is
    // loaded unless it is the one loaded last. Null with error 1 for indices
    // out of range, an epoch without file, a null destination or an epoch
    // that does not fit its file's matrix (fewer rows than channels, or
    // columns short of start + points); null with error 0 when the file
    // cannot be loaded.
    double *const *getValue(int epoch, int instant, double *const *destination);

    int getChannels() const { return channels; }
    int getEpochs() const { return epochs; }
    int getPoints() const { return points; }
    int getTimeInstants() const { return timeInstants; }
    int getEpochsBL() const { return epochsBL; }
    int getPointsBL() const { return pointsBL; }
    void setStartData(int value) { startData = value; }
    int getStartData() const { return startData; }
    void setTimeResolution(double value) { timeResolution = value; }
    double getTimeResolution() const { return timeResolution; }

    void setAbsSubSet(int start, int length) { subset.setAbs(start, length); }
    void setRelSubSet(int start, int length) { subset.setRel(start, length); }
    void setAbsSubSetBL(int start, int length) { subsetBL.setAbs(start, length); }
    void setRelSubSetBL(int start, int length) { subsetBL.setRel(start, length); }
    int getSubSet(int which) const { return subset.get(which); }
    // Error 0, or 4 when it gives -1.
    int getSubSetBL(int which);
    int getSubSetSpan() const { return subset.span(); }
    int getSubSetSpanBL() const { return subsetBL.span(); }
    int getError() const { return error; }

    // Index tests only: no data are moved; getters give 0 or null.
    void setValue(int epoch, int channel, int point, double value, int instant);
    double getValue(int epoch, int channel, int point, int instant);
    void setValueBL(int epochBL, int channel, int point, double value);
    double getValueBL(int epochBL, int channel, int point);
    void setValue(int epoch, int channel, const double *source, int instant);
    void setValueBL(int epochBL, int channel, const double *source);
    void setValue(int epoch, const double *const *source, int instant);
    void setValueBL(int epochBL, const double *const *source);
    double **getValueBL(int epochBL);
    // No arrays of samples are held: null.
    double ***getAllEpochs(int instant);
    double ***getAllEpochsBL();
    // Does nothing.
    void reselectChannels(rkSensorData &sensors);

    // Loads the matrix file pair named in slot fileIndex (0 to 199), column
    // order. False when the slot is out of range or empty, or the pair cannot
    // be read; no matrix is then held and its dimensions are 0.
    bool load(int fileIndex);
    // The name in slot `slot`, or null for a slot out of range.
    const char *getFileName(int slot) const;

    // Releases the loaded matrix.
    void freeBuffer();
    // Releases both tables.
    void freeData();
    // Releases everything, clears counts, subsets, time resolution, spare
    // and the data file names (the baseline names stay).
    void reset();

private:
    void store(int epochs, int channels, int points, int timeInstants, int epochsBL, int pointsBL, int spare);
    bool setName(int slot, const char *fileName);
    static bool nameFits(const char *fileName);
    bool inData(int instant, int epoch) const;
    bool inBaseline(int epochBL) const;
    bool testData(int epoch, int channel, int point, int instant);
    bool testBaseline(int epochBL, int channel, int point);

    int startData = 0;
    rkSubSet subset;
    int points = 0;
    int timeInstants = 0;
    double timeResolution = 0;
    int epochs = 0;
    rkSubSet subsetBL;
    int pointsBL = 0;
    int epochsBL = 0;
    int channels = 0;
    int error = 0;

    char fileNames[kFiles][kNameSize] = {};
    int spare = 0;
    std::unique_ptr<epoch_rec[]> epochTable;  // [instant * epochs + epoch]
    std::unique_ptr<epoch_rec[]> epochTableBL;
    NRMat<double> matrix;
    int rows = 0;
    int columns = 0;
    int loadedFile = -1;
};
