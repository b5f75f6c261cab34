// Every writer of the library on a full disk: on /dev/full and on a small
// file system filled to the brim, a write that fails leaves the file it was
// to replace byte for byte and gives the writer's failure value.
#include <gtest/gtest.h>

#ifdef _WIN32

// /dev/full and a tmpfs mounted for the test are Linux's.
TEST(FullDisk, SkippedOnWindows) { GTEST_SKIP() << "needs /dev/full and a tmpfs mount (Linux)"; }

#else

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "buffers/rkSensorData.h"
#include "buffers/rk_IO.h"
#include "support/rk_ini.h"
#include "support/rk_support.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

namespace {

namespace fs = std::filesystem;
using fixtures::read_file;
using fixtures::TempDir;
using fixtures::write_file;

constexpr const char kFiller[] = "filler";

// A copy of a name that the matrix savers may change.
std::vector<char> name_of(const std::string &text)
{
    return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}

bool ini_edit_in_place(const std::string &dir)
{
    iniFileStruct *ini = rk_iniOpen((dir + "/t.ini").c_str(), iniEditInPlace);
    const int32_t value = 7;
    return ini != nullptr && rk_iniWriteValue(ini, "paths", "count", iniInt, &value) == 1 && rk_iniClose(ini) == 0;
}

// Opened in another folder, saved into the home folder under its own name.
bool ini_edit_into_home(const std::string &dir)
{
    support_tests::HomeGuard home;
    home.set(dir + "/home/");
    iniFileStruct *ini = rk_iniOpen((dir + "/t.ini").c_str(), iniEdit);
    const int32_t value = 7;
    return ini != nullptr && rk_iniWriteValue(ini, "paths", "count", iniInt, &value) == 1 && rk_iniClose(ini) == 0;
}

const double kValues[6] = {1, 2, 3, 4, 5, 6};

bool matrix_save(const std::string &dir)
{
    std::vector<char> name = name_of(dir + "/m");
    return !rk_IO::saveBinary(kValues, 2, 3, name.data(), 0);
}

bool matrix_rows_save(const std::string &dir)
{
    const double *rows[2] = {kValues, kValues + 3};
    std::vector<char> name = name_of(dir + "/m.bin");
    return !rk_IO::saveBinary(rows, 2, 3, name.data(), 0, 0, 1);
}

bool float_matrix_save(const std::string &dir)
{
    const float values[2] = {1.5f, 2.5f};
    std::vector<char> name = name_of(dir + "/m");
    return !rk_IO::saveBinary(values, 1, 2, name.data(), 1);
}

bool cube_save(const std::string &dir)
{
    const double values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<char> name = name_of(dir + "/m");
    return !rk_IO::saveBinary(values, 2, 2, 2, name.data(), 0);
}

bool vector_save(const std::string &dir)
{
    NRVec<double> v(3);
    std::vector<char> name = name_of(dir + "/m");
    return !rk_IO::saveBinary(v, name.data());
}

bool log_append(const std::string &dir)
{
    const char lines[1][RK_TEXT_SIZE] = {"one line"};
    return rk_logFileAppend((dir + "/log.txt").c_str(), lines, 1) == 0;
}

// The sensor list writes onto the caller's stream: its 1 stands, and the
// stream's close reports the failure.
bool sensor_save(const std::string &dir)
{
    rkSensorData sensors;
    sensors.addSensor("S1", 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);
    std::FILE *file = std::fopen((dir + "/s.dat").c_str(), "wb");
    if (file == nullptr)
        return false;
    const int saved = sensors.save(file);
    return std::fclose(file) != 0 && saved == 1;
}

struct FullDiskCase {
    const char *writer;
    // The files there before, by name in the folder, with their bytes; on
    // /dev/full, those named in `full` are links to it instead.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> full;
    // Runs the writer in the folder; true when it gave what a failed write
    // must give.
    bool (*fails_as_it_must)(const std::string &dir);
    // The old files must stay byte for byte (the sensor list's caller
    // opened its file for writing itself and so cut it).
    bool keeps_old;
};

const std::string kIni = "[paths]\ndata_root = /data/\n# a comment\n";
const std::string kOldValues(48, 'v');
const std::string kOldDims = std::string("\x02\0\0\0\x03\0\0\0", 8);
// A whole page of the small file system, so that an append needs a new one.
const std::string kOldLog = "\nearlier entry\n" + std::string(4096 - 15, '.');

const FullDiskCase kCases[] = {
    {"rk_iniClose, iniEditInPlace", {{"t.ini", kIni}}, {"t.ini"}, ini_edit_in_place, true},
    {"rk_iniClose, iniEdit",
     {{"t.ini", kIni}, {"home/t.ini", kIni + "[old]\n"}},
     {"t.ini", "home/t.ini"},
     ini_edit_into_home,
     true},
    {"saveBinary, double matrix", {{"m.bin", kOldValues}, {"m_dim.bin", kOldDims}}, {"m_dim.bin"}, matrix_save, true},
    {"saveBinary, double rows", {{"m.bin", kOldValues}, {"m_dim.bin", kOldDims}}, {"m.bin"}, matrix_rows_save, true},
    {"saveBinary, float matrix",
     {{"m.bin", kOldValues}, {"m_dim.bin", kOldDims}},
     {"m_dim.bin"},
     float_matrix_save,
     true},
    {"saveBinary, cube", {{"m.bin", kOldValues}, {"m_dim.bin", kOldDims}}, {"m.bin", "m_dim.bin"}, cube_save, true},
    {"saveBinary, vector", {{"m.bin", kOldValues}, {"m_dim.bin", kOldDims}}, {"m_dim.bin"}, vector_save, true},
    {"rk_logFileAppend", {{"log.txt", kOldLog}}, {"log.txt"}, log_append, true},
    {"rkSensorData::save", {{"s.dat", ""}}, {"s.dat"}, sensor_save, false},
};

// Every name under `dir`, folders included, relative to it.
std::set<std::string> names_under(const std::string &dir)
{
    std::set<std::string> names;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir))
        names.insert(e.path().lexically_relative(dir).string());
    return names;
}

std::set<std::string> expected_names(const FullDiskCase &c)
{
    std::set<std::string> names;
    for (const auto &file : c.files) {
        names.insert(file.first);
        const fs::path parent = fs::path(file.first).parent_path();
        if (!parent.empty())
            names.insert(parent.string());
    }
    return names;
}

void make_parent(const std::string &dir, const std::string &name)
{
    fs::create_directories(fs::path(dir + "/" + name).parent_path());
}

bool linked_to_full(const FullDiskCase &c, const std::string &name)
{
    for (const std::string &f : c.full)
        if (f == name)
            return true;
    return false;
}

// What must hold after the writer failed: its result, no file left beside
// the old ones, each old one as it was.
void expect_failure_kept_the_files(const FullDiskCase &c, const std::string &dir, const char *disk)
{
    EXPECT_TRUE(c.fails_as_it_must(dir)) << c.writer << " on " << disk;
    std::set<std::string> names = names_under(dir);
    names.erase(kFiller);
    EXPECT_EQ(names, expected_names(c)) << c.writer << " on " << disk << ": a file left beside";
    for (const auto &file : c.files) {
        const std::string path = dir + "/" + file.first;
        if (fs::is_symlink(path)) {
            EXPECT_EQ(fs::read_symlink(path), "/dev/full") << c.writer << ": " << file.first;
        } else if (c.keeps_old) {
            EXPECT_EQ(read_file(path), file.second) << c.writer << " on " << disk << ": " << file.first;
        }
    }
}

// The regular files of /dev: a writer must make none beside /dev/full.
std::set<std::string> regular_files_in_dev()
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const fs::directory_entry &e : fs::directory_iterator("/dev", ignored))
        if (e.is_regular_file(ignored))
            names.insert(e.path().string());
    return names;
}

TEST(FullDisk, DevFullIsNeverWrittenOverNorBeside)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::set<std::string> in_dev = regular_files_in_dev();
    for (const FullDiskCase &c : kCases) {
        TempDir dir;
        for (const auto &file : c.files) {
            make_parent(dir.path(), file.first);
            if (linked_to_full(c, file.first))
                fs::create_symlink("/dev/full", dir.file(file.first));
            else
                write_file(dir.file(file.first), file.second);
        }
        expect_failure_kept_the_files(c, dir.path(), "/dev/full");
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(regular_files_in_dev(), in_dev);
}

// A 64 kB file system of its own, mounted for the test (root only).
class FilledDisk : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system needs root; the full-disk cases run on /dev/full only";
        disk_ = dir_.file("disk");
        fs::create_directory(disk_);
        if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override
    {
        if (mounted_ && umount(disk_.c_str()) != 0)
            umount2(disk_.c_str(), MNT_DETACH);
    }

    // Fills the file system up to its last byte.
    void fill() const
    {
        const int fd = open((disk_ + "/" + kFiller).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(4096, 'f');
        for (std::size_t size = block.size(); size > 0; size /= 2)
            while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        close(fd);
    }

    void empty() const
    {
        for (const fs::directory_entry &e : fs::directory_iterator(disk_))
            fs::remove_all(e.path());
    }

    TempDir dir_;
    std::string disk_;
    bool mounted_ = false;
};

TEST_F(FilledDisk, FailedWritesKeepTheOldFiles)
{
    for (const FullDiskCase &c : kCases) {
        for (const auto &file : c.files) {
            make_parent(disk_, file.first);
            write_file(disk_ + "/" + file.first, file.second);
        }
        fill();
        expect_failure_kept_the_files(c, disk_, "a filled file system");
        empty();
    }
}

// With room, the same writers succeed and put their files in place of the
// old ones, leaving nothing beside them.
TEST_F(FilledDisk, WithRoomTheWritersSucceed)
{
    const std::string ini = disk_ + "/t.ini";
    write_file(ini, kIni);
    ASSERT_EQ(chmod(ini.c_str(), 0640), 0);
    iniFileStruct *edit = rk_iniOpen(ini.c_str(), iniEditInPlace);
    const int32_t value = 7;
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(rk_iniWriteValue(edit, "paths", "count", iniInt, &value), 1);
    EXPECT_EQ(rk_iniClose(edit), 1);
    EXPECT_EQ(read_file(ini), "[paths]\ncount=7\ndata_root = /data/\n# a comment\n");
    struct stat info;
    ASSERT_EQ(stat(ini.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the new file keeps the old one's permissions";

    std::vector<char> name = name_of(disk_ + "/m");
    EXPECT_TRUE(rk_IO::saveBinary(kValues, 2, 3, name.data(), 0));
    EXPECT_EQ(read_file(disk_ + "/m_dim.bin"), kOldDims);
    EXPECT_EQ(read_file(disk_ + "/m.bin").size(), 48u);

    const char lines[1][RK_TEXT_SIZE] = {"one line"};
    EXPECT_EQ(rk_logFileAppend((disk_ + "/log.txt").c_str(), lines, 1), 1);
    const std::string log = read_file(disk_ + "/log.txt");
    EXPECT_EQ(log.substr(log.size() - 10), "\none line\n");
    std::set<std::string> names = names_under(disk_);
    EXPECT_EQ(names, (std::set<std::string>{"t.ini", "m.bin", "m_dim.bin", "log.txt"}));
}

}  // namespace

#endif
