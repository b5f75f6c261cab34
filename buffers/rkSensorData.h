// A list of sensors (name, number, position, orientation, flag and a few
// further values) with a cursor, position and orientation matrices, and the
// "SENSOR" file that holds such a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>

// One sensor: the same 120 bytes in memory and in a sensor file.
struct PARAMS {
    char name[20];      // at most 19 characters and a terminating zero
    int32_t number;     // unique within a list
    int32_t flag;       // 0 good, 10 virtual, any other value bad
    char unused1[4];    // alignment; always zero
    double pos[3];      // x, y, z of the position
    double ori[3];      // x, y, z of the orientation
    int32_t intPar[3];  // stored and returned unchanged
    char unused2[4];    // alignment; always zero
    double dblPar[3];   // stored and returned unchanged
};

static_assert(sizeof(PARAMS) == 120);
static_assert(offsetof(PARAMS, name) == 0);
static_assert(offsetof(PARAMS, number) == 20);
static_assert(offsetof(PARAMS, flag) == 24);
static_assert(offsetof(PARAMS, unused1) == 28);
static_assert(offsetof(PARAMS, pos) == 32);
static_assert(offsetof(PARAMS, ori) == 56);
static_assert(offsetof(PARAMS, intPar) == 80);
static_assert(offsetof(PARAMS, unused2) == 92);
static_assert(offsetof(PARAMS, dblPar) == 96);
static_assert(std::is_trivially_copyable_v<PARAMS>);

// Which sensors a matrix holds, by flag.
enum S_TYPE : int32_t {
    S_ALL = 0,   // every sensor whose flag is not 10
    S_GOOD = 1,  // flag 0
    S_BAD = 2,   // flag neither 0 nor 10
};

// One node of an rk_itemsList.
template <class T>
struct rk_item {
    rk_item *prev = nullptr;
    rk_item *next = nullptr;
    int key = 0;
    T item{};
};

// A doubly linked list of items in the order they were added, with unique
// integer keys and a cursor. It owns its nodes.
template <class T>
class rk_itemsList {
public:
    using node = rk_item<T>;

    rk_itemsList() = default;
    virtual ~rk_itemsList() { clear(); }
    rk_itemsList(const rk_itemsList &) = delete;
    rk_itemsList &operator=(const rk_itemsList &) = delete;

    // Destroys every node, from the last back to the first.
    void clear()
    {
        while (last) {
            node *prev = last->prev;
            delete last;
            last = prev;
        }
        index.clear();
        first = nullptr;
        current = nullptr;
        count = 0;
    }

    // Appends a node after the last one; false (nothing added) when the key
    // is already in the list or memory is short. The cursor does not move.
    bool append(int key, const T &item)
    {
        if (index.count(key))
            return false;
        node *added = new (std::nothrow) node;
        if (!added)
            return false;
        try {
            index.emplace(key, added);
        } catch (const std::bad_alloc &) {
            delete added;
            return false;
        }
        added->key = key;
        added->item = item;
        added->prev = last;
        if (last)
            last->next = added;
        else
            first = added;
        last = added;
        ++count;
        return true;
    }

    // The node with this key, or null; the cursor does not move.
    node *find(int key) const
    {
        auto found = index.find(key);
        return found == index.end() ? nullptr : found->second;
    }

    node *head() const { return first; }
    node *tail() const { return last; }
    int size() const { return count; }

    node *cursor() const { return current; }
    node *toFirst() { return current = first; }
    node *toLast() { return current = last; }
    // Moves the cursor to the next node; a null cursor stays null.
    node *toNext() { return current = current ? current->next : nullptr; }

private:
    node *current = nullptr;
    node *first = nullptr;
    node *last = nullptr;
    int count = 0;
    std::unordered_map<int, node *> index;
};

// The sensor list. Sensors keep the order they were added in; their numbers
// are unique.
class rkSensorData {
public:
    // The mark a sensor file begins with, its zero byte included.
    static constexpr char kMark[7] = "SENSOR";
    // "\n WARNING! ..." messages of load, on the standard error stream.
    static constexpr const char *kNoCountMessage = "\n WARNING! Sensor file ends before its record count\n";
    static constexpr const char *kShortFileMessage = "\n WARNING! Sensor file ends after %d of its %d records\n";

    rkSensorData() = default;
    virtual ~rkSensorData();
    rkSensorData(const rkSensorData &) = delete;
    rkSensorData &operator=(const rkSensorData &) = delete;

    // Appends a sensor with flag 1 (bad) unless its number is already in the
    // list; a null name gives an empty one, a longer one keeps 19 characters.
    // The cursor does not move.
    void addSensor(const char *name, int number, double px, double py, double pz, double ox, double oy, double oz,
                   int i1, int i2, int i3, double d1, double d2, double d3);

    // Copies the sensor with this number; the cursor does not move.
    bool getSensor(int number, PARAMS &out) const;
    // Put the cursor on the first (last) sensor, or move it to the next one,
    // and copy that sensor; false when there is none (the cursor is then
    // null). getNextSensor with a null cursor gives false.
    bool getFirstSensor(PARAMS &out);
    bool getNextSensor(PARAMS &out);
    bool getLastSensor(PARAMS &out);

    // Replaces the flag of the sensor with this number; false when there is none.
    bool setSensorFlag(int number, int flag);

    int getNumberOfSensors() const;
    // These walk the list with the cursor and leave it null.
    int getNumberOfGoodSensors();     // flag 0
    int getNumberOfBadSensors();      // flag not 0, virtual ones included
    int getNumberOfVirtualSensors();  // flag 10

    // Fills rows 0, 1, 2 ... of `rows` (each of at least 3 doubles, as many
    // rows as sensors are selected) with x, y, z of the position
    // (orientation) of every sensor `type` selects, in list order. Returns 1,
    // or 0 for a null array or a type that is not an S_TYPE.
    int getPosMatrixD(double *const *rows, S_TYPE type);
    int getOriMatrixD(double *const *rows, S_TYPE type);

    // Writes the mark, the count and every record in list order onto the
    // caller's stream; returns 1, or 0 for a null file. Write errors are not
    // reported here, as the format's callers expect: the stream holds them,
    // and the caller learns of a failed write (a full disk) from its own
    // fflush and fclose.
    int save(std::FILE *file);
    // Empties the list, then reads a sensor file. Returns 1 when read, 0 when
    // the file does not begin with the mark, -1 when it ends before its count
    // or its records do: the whole records before the end are kept and a
    // warning is printed. Records whose number is already in the list are
    // skipped.
    int load(std::FILE *file);

    // Removes every sensor.
    void reset();

private:
    bool copyCurrent(PARAMS &out) const;
    int count(bool (*selected)(int flag));
    int matrix(double *const *rows, S_TYPE type, bool position);
    void add(const PARAMS &sensor);

    rk_itemsList<PARAMS> sensors;
};
