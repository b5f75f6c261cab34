// Recorded samples held in memory: time instants x epochs x channels x
// points, with an optional baseline of epochs x channels x points, bounds-
// tested access, data and baseline subsets, and the removal of the channels
// of sensors that are not good.
#pragma once

#include <cstdint>
#include <memory>

class rkSensorData;

// A window of points, start .. end, relative to the start of an epoch; the
// absolute forms count from `origin` (0).
struct rkSubSet {
    int origin = 0;
    int start = 0;
    int end = 0;

    void setRel(int first, int length)
    {
        start = first;
        end = static_cast<int>(static_cast<int64_t>(first) + length);
    }
    void setAbs(int first, int length) { setRel(first - origin, length); }
    // False when start + end is 0 (an empty subset) or `which` is neither
    // 0 nor 1.
    bool defined(int which) const { return static_cast<int64_t>(start) + end != 0 && (which == 0 || which == 1); }
    // which 0: the start, 1: the end; -1 when not defined.
    int get(int which) const { return !defined(which) ? -1 : which == 0 ? start : end; }
    int span() const { return end - start; }
    void clear() { start = end = 0; }
};

// Index ranges: 0 <= instant < getTimeInstants(), 0 <= epoch < getEpochs(),
// 0 <= channel < getChannels(), 0 <= point < getPoints(); likewise for the
// baseline with getEpochsBL() and getPointsBL().
//
// getError() gives the code of the last bounds-tested operation:
//   0  it succeeded
//   1  a data access out of range or without data; an initialisation with a
//      zero (or negative) epoch, channel or point count
//   2  a baseline access out of range or without baseline
//   4  getSubSetBL while the baseline subset is empty
//   5  memory for the arrays could not be obtained (nothing is kept)
//
// The buffer owns its arrays. Pointers handed out stay valid until freeData,
// reset, a new initialisation, reselectChannels or destruction.
class rkDataBuffer {
public:
    rkDataBuffer() = default;
    rkDataBuffer(int epochs, int channels, int points, int timeInstants, int epochsBL, int pointsBL);
    virtual ~rkDataBuffer();
    rkDataBuffer(const rkDataBuffer &) = delete;
    rkDataBuffer &operator=(const rkDataBuffer &) = delete;

    // Error 1 and nothing changed for a zero or negative epoch, channel or
    // point count (or a negative instant or baseline count); otherwise reset,
    // keep the counts and allocate. A pointsBL of 0 means no baseline.
    void initialize(int epochs, int channels, int points, int timeInstants, int epochsBL, int pointsBL);
    // Allocates the arrays for the counts already set (releasing any held);
    // the values are zero. Error 0, 1 or 5.
    void initialize();
    bool isInitialized() const;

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

    // One value; getters give 0 on error.
    void setValue(int epoch, int channel, int point, double value, int instant);
    double getValue(int epoch, int channel, int point, int instant);
    void setValueBL(int epochBL, int channel, int point, double value);
    double getValueBL(int epochBL, int channel, int point);

    // One channel: getPoints() (getPointsBL()) values from `source`.
    void setValue(int epoch, int channel, const double *source, int instant);
    void setValueBL(int epochBL, int channel, const double *source);
    // A whole epoch: row k of `source` goes to channel k.
    void setValue(int epoch, const double *const *source, int instant);
    void setValueBL(int epochBL, const double *const *source);

    // The channel rows of one epoch, or null on error.
    double **getValue(int epoch, int instant);
    double **getValueBL(int epochBL);
    // All epochs of one instant (null for an instant out of range or without
    // data), and all baseline epochs (null without baseline).
    double ***getAllEpochs(int instant);
    double ***getAllEpochsBL();

    // The subset start .. start + length, in points from the start of an
    // epoch; the absolute forms subtract the origin (0) first.
    void setAbsSubSet(int start, int length);
    void setRelSubSet(int start, int length);
    void setAbsSubSetBL(int start, int length);
    void setRelSubSetBL(int start, int length);
    // which 0: the start, 1: the end; -1 when start + end is 0 or `which` is
    // neither. The baseline form sets error 0, or 4 when it gives -1.
    int getSubSet(int which) const;
    int getSubSetBL(int which);
    int getSubSetSpan() const { return subset.span(); }
    int getSubSetSpanBL() const { return subsetBL.span(); }

    int getError() const { return error; }

    // Releases the arrays, keeps the counts.
    void freeData();
    // Releases the arrays and clears counts, subsets and time resolution.
    void reset();

    // Keeps only the channels of good sensors (flag 0). The buffer's channels
    // belong, in order, to the sensor numbers 0 to N - 1 of the N sensors,
    // skipping numbers whose sensor has flag 1; numbers without a sensor are
    // channels that are not good. Channels past the buffer's count and good
    // sensors whose numbers are not reached are ignored, so the new channel
    // count is the number of good channels found (at most the old count).
    // Nothing happens without data; error 5 and nothing changed when memory
    // is short.
    void reselectChannels(rkSensorData &sensors);

private:
    bool inData(int instant, int epoch) const;
    bool inBaseline(int epochBL) const;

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

    // data[instant][epoch][channel] is a row of `points` values; each level
    // is an array of pointers into the one below. Null without data.
    std::unique_ptr<double[]> values;
    std::unique_ptr<double *[]> rows;
    std::unique_ptr<double **[]> epochRows;
    std::unique_ptr<double ***[]> data;
    // dataBL[epoch][channel] is a row of `pointsBL` values; null without
    // baseline.
    std::unique_ptr<double[]> valuesBL;
    std::unique_ptr<double *[]> rowsBL;
    std::unique_ptr<double **[]> dataBL;
};
