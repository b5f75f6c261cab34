// The sensor list: flags and counts, order, matrices and the "SENSOR" file
// byte for byte.
#include "buffers/rkSensorData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::read_file;
using fixtures::TempDir;
using fixtures::write_file;

// Sensor number n at position (n, 10 n, 100 n), orientation (-n, 0, 1).
void addNumbered(rkSensorData &s, int n, const char *name = "S")
{
    // Each field gets its own multiple of n, so two exchanged fields give a wrong number. Sensor 5
    // has position (5, 50, 500) and integers 5, 10, 15. The flag is not an argument.
    s.addSensor(name, n, n, 10 * n, 100 * n, -n, 0, 1, n, 2 * n, 3 * n, 0.5 * n, 0.25, 0.125);
}

// Walking moves the cursor of the list, which is why s is not const. On an empty list
// getFirstSensor is false and the result is empty.
std::vector<int> numbersInOrder(rkSensorData &s)
{
    std::vector<int> numbers;
    PARAMS p;
    for (bool more = s.getFirstSensor(p); more; more = s.getNextSensor(p))
        numbers.push_back(p.number);
    return numbers;
}

// Offsets such as 7 are not aligned for an int, so the value is copied bytewise, in the byte order
// of the machine. The string must already reach offset + sizeof value.
template <class V>
void put(std::string &bytes, std::size_t offset, const V &value)
{
    std::memcpy(&bytes[offset], &value, sizeof value);
}

// The 120-byte record of a sensor file, laid out field by field.
std::string record(const char *name, int number, int flag, const double pos[3], const double ori[3], const int ints[3],
                   const double dbls[3])
{
    // The name takes bytes 0 to 19, and the fields leave gaps at 28 to 31 and 92 to 95. Starting
    // from zeros fixes those gaps as well, so a saver that wrote stray bytes there would fail the
    // comparison.
    std::string r(120, '\0');
    // Without its terminator, a name of 20 characters fills the field completely and the number
    // follows at once.
    std::memcpy(&r[0], name, std::strlen(name));
    put(r, 20, number);
    put(r, 24, flag);
    for (int k = 0; k < 3; ++k) {
        put(r, 32 + 8 * k, pos[k]);
        put(r, 56 + 8 * k, ori[k]);
        put(r, 80 + 4 * k, ints[k]);
        put(r, 96 + 8 * k, dbls[k]);
    }
    return r;
}

std::string fileHeader(int count)
{
    std::string h("SENSOR", 7);  // the mark and its zero byte
    // The count follows the mark without padding: 7 + 4 = 11 bytes.
    h.resize(11);
    put(h, 7, count);
    return h;
}

int saveTo(rkSensorData &s, const std::string &path)
{
    // The caller opens and closes the stream. Binary mode keeps the bytes unchanged on Windows,
    // and the close flushes them before a test reads the file back.
    std::FILE *f = std::fopen(path.c_str(), "wb");
    const int result = s.save(f);
    std::fclose(f);
    return result;
}

int loadFrom(rkSensorData &s, const std::string &path)
{
    // The result is 1 for a complete file, 0 for a wrong mark and -1 for a file that ends early.
    std::FILE *f = std::fopen(path.c_str(), "rb");
    const int result = s.load(f);
    std::fclose(f);
    return result;
}

TEST(RkSensorData, NewSensorIsBadUntilFlaggedGood)
{
    rkSensorData s;
    for (int n = 0; n < 4; ++n)
        addNumbered(s, n);
    EXPECT_EQ(s.getNumberOfSensors(), 4);
    EXPECT_EQ(s.getNumberOfGoodSensors(), 0);
    EXPECT_EQ(s.getNumberOfBadSensors(), 4);

    // A flag of 0 means good, 1 bad and 10 virtual. Sensors 0 and 2 become good, 1 stays bad and 3
    // becomes virtual, so good and bad together still give all four.
    const int flags[4] = {0, 1, 0, 10};
    for (int n = 0; n < 4; ++n)
        EXPECT_TRUE(s.setSensorFlag(n, flags[n]));
    // Sensors are addressed by number, and none has the number 4.
    EXPECT_FALSE(s.setSensorFlag(4, 0));
    EXPECT_EQ(s.getNumberOfGoodSensors(), 2);
    EXPECT_EQ(s.getNumberOfBadSensors(), 2);  // the virtual one counts as bad
    EXPECT_EQ(s.getNumberOfVirtualSensors(), 1);

    // Counting leaves the cursor past the end; a walk starts again from the first.
    PARAMS p;
    // This must directly follow the counts, because it tests where they left the cursor.
    EXPECT_FALSE(s.getNextSensor(p));
    EXPECT_TRUE(s.getFirstSensor(p));
    EXPECT_EQ(p.number, 0);

    s.reset();
    EXPECT_EQ(s.getNumberOfSensors(), 0);
    EXPECT_FALSE(s.getFirstSensor(p));
    EXPECT_FALSE(s.getLastSensor(p));
}

TEST(RkSensorData, DuplicateNumberIsIgnoredAndOrderKept)
{
    rkSensorData s;
    addNumbered(s, 5, "first");
    addNumbered(s, 3);
    addNumbered(s, 5, "second");
    EXPECT_EQ(s.getNumberOfSensors(), 2);
    EXPECT_EQ(numbersInOrder(s), (std::vector<int>{5, 3}));

    PARAMS p;
    ASSERT_TRUE(s.getFirstSensor(p));
    // The cursor stands on sensor 5. Had the lookup moved it to 3, the last sensor, the next step
    // would return false.
    ASSERT_TRUE(s.getSensor(3, p));  // does not move the cursor
    ASSERT_TRUE(s.getNextSensor(p));
    EXPECT_EQ(p.number, 3);
    ASSERT_TRUE(s.getSensor(5, p));
    // The later sensor with number 5 was dropped whole: the name, the position 100 * 5 and the
    // parameters 3 * 5 and 0.5 * 5 are those of the first.
    EXPECT_STREQ(p.name, "first");
    EXPECT_EQ(p.flag, 1);
    EXPECT_EQ(p.pos[2], 500);
    EXPECT_EQ(p.intPar[2], 15);
    EXPECT_EQ(p.dblPar[0], 2.5);
    EXPECT_FALSE(s.getSensor(4, p));
    ASSERT_TRUE(s.getLastSensor(p));
    EXPECT_EQ(p.number, 3);
}

TEST(RkSensorData, NameIsBoundedToItsField)
{
    rkSensorData s;
    // A null name is accepted and stored as an empty one.
    s.addSensor(nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    s.addSensor("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    PARAMS p;
    ASSERT_TRUE(s.getSensor(1, p));
    EXPECT_STREQ(p.name, "");
    ASSERT_TRUE(s.getSensor(2, p));
    // Of 26 letters 19 are kept, which leaves one byte of the 20-byte field for the terminator.
    EXPECT_STREQ(p.name, "ABCDEFGHIJKLMNOPQRS");
}

TEST(RkSensorData, MatricesHoldTheSelectedSensorsInOrder)
{
    rkSensorData s;
    // Numbers 1 and 3 are good, 2 is bad and 4 is virtual. The matrices leave the virtual sensor
    // out even for S_BAD and S_ALL, unlike the count of bad sensors.
    const int flags[4] = {0, 1, 0, 10};
    for (int n = 0; n < 4; ++n) {
        addNumbered(s, n + 1);
        s.setSensorFlag(n + 1, flags[n]);
    }
    struct Case {
        S_TYPE type;
        std::vector<int> numbers;  // whose positions fill the rows
    };
    const Case cases[] = {{S_GOOD, {1, 3}}, {S_ALL, {1, 2, 3}}, {S_BAD, {2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Five rows are one more than there are sensors, so a row written for the virtual sensor
        // would land inside the array and show up as a value other than -1.
        double m[5][3];
        double *rows[5];
        for (int r = 0; r < 5; ++r) {
            rows[r] = m[r];
            m[r][0] = m[r][1] = m[r][2] = -1;
        }
        ASSERT_EQ(s.getPosMatrixD(rows, c.type), 1);
        for (std::size_t r = 0; r < c.numbers.size(); ++r) {
            EXPECT_EQ(m[r][0], c.numbers[r]);
            EXPECT_EQ(m[r][1], 10 * c.numbers[r]);
            EXPECT_EQ(m[r][2], 100 * c.numbers[r]);
        }
        EXPECT_EQ(m[c.numbers.size()][0], -1);  // no further row written
        // The orientations go into the same rows over the positions, so -n in the first column
        // proves that they were written.
        ASSERT_EQ(s.getOriMatrixD(rows, c.type), 1);
        EXPECT_EQ(m[0][0], -c.numbers[0]);
        EXPECT_EQ(m[0][2], 1);
    }

    double row[3];
    double *rows[1] = {row};
    PARAMS p;
    EXPECT_EQ(s.getPosMatrixD(nullptr, S_ALL), 0);
    // A type outside the enumeration is refused, as is a null destination.
    EXPECT_EQ(s.getPosMatrixD(rows, static_cast<S_TYPE>(3)), 0);
    EXPECT_TRUE(s.getNextSensor(p));  // the cursor was left on the first sensor
    EXPECT_EQ(p.number, 2);
}

TEST(RkSensorFile, EmptyListIsMarkAndZeroCount)
{
    TempDir dir;
    rkSensorData s;
    ASSERT_EQ(saveTo(s, dir.file("empty.sen")), 1);
    EXPECT_EQ(read_file(dir.file("empty.sen")), fileHeader(0));
    // Loading replaces the list. A valid file with no records therefore removes the sensor added
    // here.
    addNumbered(s, 1);
    EXPECT_EQ(loadFrom(s, dir.file("empty.sen")), 1);
    EXPECT_EQ(s.getNumberOfSensors(), 0);
}

TEST(RkSensorFile, RecordsAreWrittenFieldByField)
{
    TempDir dir;
    rkSensorData s;
    s.addSensor("MEG 001", 7, 1.5, 2.5, 3.5, 0, 0.5, -1, 4, 5, 6, 7.25, 8.25, 9.25);
    s.addSensor("REF", 2, -1, -2, -3, 1, 0, 0, -4, 0, 4, 0, 0, 1e-3);
    // The two records now carry different flags, 1 and 10, so a constant written in place of the
    // flag would be noticed.
    s.setSensorFlag(2, 10);

    const double pos1[3] = {1.5, 2.5, 3.5}, ori1[3] = {0, 0.5, -1}, dbl1[3] = {7.25, 8.25, 9.25};
    const double pos2[3] = {-1, -2, -3}, ori2[3] = {1, 0, 0}, dbl2[3] = {0, 0, 1e-3};
    const int int1[3] = {4, 5, 6}, int2[3] = {-4, 0, 4};
    const std::string expected =
        fileHeader(2) + record("MEG 001", 7, 1, pos1, ori1, int1, dbl1) + record("REF", 2, 10, pos2, ori2, int2, dbl2);
    ASSERT_EQ(saveTo(s, dir.file("two.sen")), 1);
    EXPECT_EQ(read_file(dir.file("two.sen")), expected);

    rkSensorData back;
    ASSERT_EQ(loadFrom(back, dir.file("two.sen")), 1);
    EXPECT_EQ(numbersInOrder(back), (std::vector<int>{7, 2}));
    EXPECT_EQ(back.getNumberOfVirtualSensors(), 1);
    // Saving the loaded list must give the same bytes, which also covers the fields not compared
    // one by one.
    ASSERT_EQ(saveTo(back, dir.file("again.sen")), 1);
    EXPECT_EQ(read_file(dir.file("again.sen")), expected);
}

TEST(RkSensorFile, AnyWrongByteOfTheMarkLoadsNothing)
{
    TempDir dir;
    const double v[3] = {0, 0, 0};
    const int i[3] = {0, 0, 0};
    const std::string good = fileHeader(1) + record("A", 1, 0, v, v, i, v);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        std::string bad = good;
        // Flipping this bit changes the case of a letter, such as S to s, and turns the closing
        // zero byte into a space. The comparison must thus be case-sensitive and include the
        // seventh byte.
        bad[static_cast<std::size_t>(k)] ^= 0x20;
        write_file(dir.file("bad.sen"), bad);
        rkSensorData s;
        // The sensor already in the list must be gone although the file is refused.
        addNumbered(s, 9);
        EXPECT_EQ(loadFrom(s, dir.file("bad.sen")), 0);
        EXPECT_EQ(s.getNumberOfSensors(), 0);
    }
}

TEST(RkSensorFile, LoadSkipsDuplicatesAndEndsNamesInTheirField)
{
    TempDir dir;
    const double v[3] = {1, 2, 3};
    const int i[3] = {0, 0, 0};
    // All 20 bytes of the name field are used, so a reader looking for a terminator would run on
    // into the number. The load keeps 19 characters.
    std::string twenty = record("12345678901234567890", 1, 0, v, v, i, v);  // no zero byte
    // The third record repeats number 1 with another name and flag. It is skipped without making
    // the load fail, and the flag stays 0.
    const std::string file = fileHeader(3) + twenty + record("B", 2, 0, v, v, i, v) + record("again", 1, 1, v, v, i, v);
    write_file(dir.file("dup.sen"), file);
    rkSensorData s;
    ASSERT_EQ(loadFrom(s, dir.file("dup.sen")), 1);
    EXPECT_EQ(numbersInOrder(s), (std::vector<int>{1, 2}));
    PARAMS p;
    ASSERT_TRUE(s.getSensor(1, p));
    EXPECT_STREQ(p.name, "1234567890123456789");
    EXPECT_EQ(p.flag, 0);
}

TEST(RkSensorFile, ShortFileKeepsTheWholeRecordsAndWarns)
{
    TempDir dir;
    const double v[3] = {0, 0, 0};
    const int i[3] = {0, 0, 0};
    struct Case {
        const char *what;
        std::string bytes;
        int sensors;
        std::string message;
    };
    const std::string two = record("A", 1, 0, v, v, i, v) + record("B", 2, 0, v, v, i, v);
    // The first file stops 60 bytes into a record of 120. The second claims 2^30 records, so its
    // count must not be believed when reading. The third has one of the four count bytes.
    const Case cases[] = {
        {"half a third record", fileHeader(3) + two + std::string(60, '\0'), 2,
         "\n WARNING! Sensor file ends after 2 of its 3 records\n"},
        {"count claims far more", fileHeader(1 << 30) + two, 2,
         "\n WARNING! Sensor file ends after 2 of its 1073741824 records\n"},
        {"no count", std::string("SENSOR", 7) + "\x01", 0, "\n WARNING! Sensor file ends before its record count\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir.file("short.sen"), c.bytes);
        rkSensorData s;
        // Each capture must be ended by the matching GetCapturedStderr before the next turn starts
        // another.
        testing::internal::CaptureStderr();
        EXPECT_EQ(loadFrom(s, dir.file("short.sen")), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(s.getNumberOfSensors(), c.sensors);
    }
}

}  // namespace
