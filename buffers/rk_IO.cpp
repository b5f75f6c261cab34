// Matrix file pairs: values column by column in B.bin, dimensions in B_dim.bin.
#include "buffers/rk_IO.h"

#include "support/rk_platform.h"
#include "support/rk_replace.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

static_assert(sizeof(int) == 4, "dimensions are 32-bit integers");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "values are IEEE floats");

namespace {

// B followed by either suffix must be shorter than this.
constexpr std::size_t kNameRoom = 255;
constexpr const char *kValuesSuffix = ".bin";
constexpr const char *kDimsSuffix = "_dim.bin";
constexpr const char *kOldDimsSuffix = ".dim";

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opened without waiting on it, and only when it is a regular file.
FilePtr openFile(const std::string &path) { return FilePtr(rk_fopen_regular(path.c_str())); }

// The extension rule, once: upper-case the text from the last dot of the
// file-name part and cut it when it reads ".BIN".
void stripExtension(char *name)
{
    char *dot = nullptr;
    for (char *p = name; *p; ++p) {
        if (*p == '/' || *p == '\\')
            dot = nullptr;
        else if (*p == '.')
            dot = p;
    }
    if (!dot)
        return;
    for (char *p = dot; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    if (std::strcmp(dot, ".BIN") == 0)
        *dot = '\0';
}

// Applies the rule `times` times to the caller's text and gives the base
// name; false for a null name or one too long for its suffixes.
bool baseName(char *name, int times, std::string &base)
{
    if (!name)
        return false;
    for (int i = 0; i < times; ++i)
        stripExtension(name);
    std::size_t length = std::strlen(name);
    if (length + std::strlen(kDimsSuffix) >= kNameRoom)
        return false;
    base.assign(name, length);
    return true;
}

bool countsValid(int a, int b, int c = 1) { return a >= 0 && b >= 0 && c >= 0; }

std::size_t product(int a, int b, int c = 1)
{
    return static_cast<std::size_t>(a) * static_cast<std::size_t>(b) * static_cast<std::size_t>(c);
}

// Whether the dimensions file `path` holds exactly `ndims` dimensions `dims`.
bool holdsDims(const std::string &path, const int *dims, int ndims)
{
    FilePtr f = openFile(path);
    if (!f)
        return false;
    int held[4] = {};
    const std::size_t got = std::fread(held, sizeof(int), 4, f.get());
    return got == static_cast<std::size_t>(ndims) && std::memcmp(held, dims, got * sizeof(int)) == 0;
}

// Writes B.bin through `writeValues` and B_dim.bin, each beside the file it
// replaces, and puts the pair in place only when both are complete; false
// (the old pair left as it was) when either cannot be made or written.
// Both files' save locks are held throughout, and a pair a killed save tore
// is put right first. Dimensions that do not change are not written again,
// so that the new values replace the old in one rename; else the
// dimensions go first, and a crash between the renames leaves second names
// by which the next save puts the old pair back.
template <class Writer>
bool savePair(const std::string &base, const int *dims, int ndims, Writer writeValues)
{
    const std::string valuesName = base + kValuesSuffix;
    const std::string dimsName = base + kDimsSuffix;
    rk_pair_guard guard(dimsName.c_str(), valuesName.c_str());
    if (!guard.taken())
        return false;
    if (holdsDims(dimsName, dims, ndims)) {
        rk_replacement values(valuesName.c_str());
        if (!values.stream())
            return false;
        writeValues(values.stream());
        return values.commit();
    }
    rk_replacement dimensions(dimsName.c_str());
    if (!dimensions.stream())
        return false;
    std::fwrite(dims, sizeof(int), static_cast<std::size_t>(ndims), dimensions.stream());
    rk_replacement values(valuesName.c_str());
    if (!values.stream())
        return false;
    writeValues(values.stream());
    return rk_replace_pair(dimensions, values);
}

template <class V>
void writeAll(std::FILE *f, const V *values, std::size_t count)
{
    if (count > 0)
        std::fwrite(values, sizeof(V), count, f);
}

// Contiguous matrix held in row order.
template <class V>
bool saveMatrix(const V *a, int nr, int nc, const std::string &base, int rawOrder)
{
    const std::size_t count = product(nr, nc);
    const int dims[2] = {nr, nc};
    if (rawOrder)
        return savePair(base, dims, 2, [&](std::FILE *f) { writeAll(f, a, count); });
    std::vector<V> work(count);
    for (std::size_t i = 0; i < static_cast<std::size_t>(nr); ++i)
        for (std::size_t j = 0; j < static_cast<std::size_t>(nc); ++j)
            work[i + j * nr] = a[i * nc + j];
    return savePair(base, dims, 2, [&](std::FILE *f) { writeAll(f, work.data(), count); });
}

// Contiguous three-dimensional array; each slab in column order.
bool saveCube(const double *a, int n1, int n2, int n3, const std::string &base, int rawOrder)
{
    const std::size_t count = product(n1, n2, n3);
    const int dims[3] = {n1, n2, n3};
    if (rawOrder)
        return savePair(base, dims, 3, [&](std::FILE *f) { writeAll(f, a, count); });
    const std::size_t slab = product(n2, n3);
    std::vector<double> work(count);
    for (std::size_t s = 0; s < static_cast<std::size_t>(n1); ++s)
        for (std::size_t i = 0; i < static_cast<std::size_t>(n2); ++i)
            for (std::size_t j = 0; j < static_cast<std::size_t>(n3); ++j)
                work[s * slab + j * n2 + i] = a[s * slab + i * n3 + j];
    return savePair(base, dims, 3, [&](std::FILE *f) { writeAll(f, work.data(), count); });
}

// Row pointers: one column of nr values at a time, or one write per row.
template <class V>
bool saveRows(const V *const *a, int nr, int nc, const std::string &base, int rowOffset, int colOffset, int rawOrder)
{
    const int dims[2] = {nr, nc};
    if (product(nr, nc) == 0)
        return savePair(base, dims, 2, [](std::FILE *) {});
    if (rawOrder) {
        return savePair(base, dims, 2, [&](std::FILE *f) {
            for (int r = 0; r < nr; ++r)
                writeAll(f, a[r], static_cast<std::size_t>(nc));
        });
    }
    std::vector<V> column(static_cast<std::size_t>(nr));
    return savePair(base, dims, 2, [&](std::FILE *f) {
        for (int i = 0; i < nc; ++i) {
            for (int j = 0; j < nr; ++j)
                column[static_cast<std::size_t>(j)] = a[rowOffset + j][colOffset + i];
            writeAll(f, column.data(), column.size());
        }
    });
}

// Reads nr and nc from B_dim.bin (or, when allowed, B.dim).
bool readDims(const std::string &base, bool oldName, int &nr, int &nc)
{
    FilePtr f = openFile(base + kDimsSuffix);
    if (!f && oldName)
        f = openFile(base + kOldDimsSuffix);
    if (!f)
        return false;
    int dims[2];
    if (std::fread(dims, sizeof(int), 2, f.get()) != 2)
        return false;
    nr = dims[0];
    nc = dims[1];
    return nr >= 0 && nc >= 0;
}

// Opens B.bin when it holds exactly `count` values of `size` bytes: a
// values file of another size belongs to other dimensions (a pair torn by a
// crash, say), and is no matrix of these.
FilePtr openValues(const std::string &base, std::size_t count, std::size_t size)
{
    FilePtr f = openFile(base + kValuesSuffix);
    if (!f || rk_stream_seek(f.get(), 0, SEEK_END) != 0)
        return nullptr;
    const long long bytes = rk_stream_tell(f.get());
    if (bytes < 0 || static_cast<std::uint64_t>(bytes) % size != 0 ||
        static_cast<std::uint64_t>(bytes) / size != count || rk_stream_seek(f.get(), 0, SEEK_SET) != 0)
        return nullptr;
    return f;
}

template <class V>
bool readAll(std::FILE *f, V *values, std::size_t count)
{
    return count == 0 || std::fread(values, sizeof(V), count, f) == count;
}

// Loads a contiguous destination of `room` values.
template <class V>
int loadContiguous(V *a, char *name, int rawOrder, int *dims, std::size_t room, bool oldName)
{
    std::string base;
    int nr = 0;
    int nc = 0;
    if (!baseName(name, 1, base) || !readDims(base, oldName, nr, nc))
        return -1;
    if (a) {
        const std::size_t count = product(nr, nc);
        if (count > room)
            return -1;
        FilePtr f = openValues(base, count, sizeof(V));
        if (!f)
            return -1;
        if (count == 0) {
            // Nothing to read, however many rows or columns are announced.
        } else if (rawOrder) {
            if (!readAll(f.get(), a, count))
                return -1;
        } else {
            std::vector<V> work(count);
            if (!readAll(f.get(), work.data(), count))
                return -1;
            for (std::size_t i = 0; i < static_cast<std::size_t>(nr); ++i)
                for (std::size_t j = 0; j < static_cast<std::size_t>(nc); ++j)
                    a[i * nc + j] = work[i + j * nr];
        }
    }
    if (dims) {
        dims[0] = nr;
        dims[1] = nc;
    }
    return 0;
}

// Fills nr rows of nc values, read column by column or row by row.
bool readRows(std::FILE *f, double *const *a, int nr, int nc, int rawOrder)
{
    if (product(nr, nc) == 0)
        return true;  // an empty matrix of any announced size has no rows to fill
    if (rawOrder) {
        for (int i = 0; i < nr; ++i)
            if (!readAll(f, a[i], static_cast<std::size_t>(nc)))
                return false;
        return true;
    }
    std::vector<double> column(static_cast<std::size_t>(nr));
    for (int i = 0; i < nc; ++i) {
        if (!readAll(f, column.data(), column.size()))
            return false;
        for (int j = 0; j < nr; ++j)
            a[j][i] = column[static_cast<std::size_t>(j)];
    }
    return true;
}

// The row-pointer overloads: the name and counts checked, then the rows saved.
template <class V>
bool saveNamedRows(const V *const *a, int nr, int nc, char *name, int rowOffset, int colOffset, int rawOrder)
{
    try {
        std::string base;
        if (!baseName(name, 2, base) || !countsValid(nr, nc) || (!a && product(nr, nc)))
            return false;
        return saveRows(a, nr, nc, base, rowOffset, colOffset, rawOrder);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

}  // namespace

rk_IO::~rk_IO() = default;

bool rk_IO::saveBinary(const double *a, int n1, int n2, int n3, char *name, int rawOrder)
{
    try {
        std::string base;
        if (!baseName(name, 1, base) || !countsValid(n1, n2, n3) || (!a && product(n1, n2, n3)))
            return false;
        return saveCube(a, n1, n2, n3, base, rawOrder);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool rk_IO::saveBinary(const double *a, int nr, int nc, char *name, int rawOrder)
{
    try {
        std::string base;
        if (!baseName(name, 1, base) || !countsValid(nr, nc) || (!a && product(nr, nc)))
            return false;
        return saveMatrix(a, nr, nc, base, rawOrder);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool rk_IO::saveBinary(const int *a, int nr, int nc, char *name, int rawOrder)
{
    try {
        std::string base;
        if (!baseName(name, 1, base) || !countsValid(nr, nc) || (!a && product(nr, nc)))
            return false;
        std::vector<double> copy(a, a + product(nr, nc));
        return saveMatrix(copy.data(), nr, nc, base, rawOrder);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool rk_IO::saveBinary(const float *a, int nr, int nc, char *name, int rawOrder)
{
    try {
        std::string base;
        if (!baseName(name, 1, base) || !countsValid(nr, nc) || (!a && product(nr, nc)))
            return false;
        return saveMatrix(a, nr, nc, base, rawOrder);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool rk_IO::saveBinary(const double *const *a, int nr, int nc, char *name, int rowOffset, int colOffset, int rawOrder)
{
    return saveNamedRows(a, nr, nc, name, rowOffset, colOffset, rawOrder);
}

bool rk_IO::saveBinary(const float *const *a, int nr, int nc, char *name, int rowOffset, int colOffset, int rawOrder)
{
    return saveNamedRows(a, nr, nc, name, rowOffset, colOffset, rawOrder);
}

bool rk_IO::saveBinary(const int *const *a, int nr, int nc, char *name, int rowOffset, int colOffset, int rawOrder)
{
    try {
        if (!name || !countsValid(nr, nc) || (!a && product(nr, nc)))
            return false;
        NRMat<double> copy(nr, nc);
        for (int i = 0; i < nr; ++i)
            for (int j = 0; j < nc; ++j)
                copy[i][j] = a[rowOffset + i][colOffset + j];
        return saveBinary(copy.rows(), nr, nc, name, 0, 0, rawOrder);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool rk_IO::saveBinary(const NRMat<double> &m, char *name)
{
    try {
        std::string base;
        if (!baseName(name, 1, base))
            return false;
        return saveRows<double>(m.rows(), m.nrows(), m.ncols(), base, 0, 0, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool rk_IO::saveBinary(const NRVec<double> &v, char *name)
{
    try {
        std::string base;
        if (!baseName(name, 1, base))
            return false;
        const int dims[2] = {v.size(), 1};
        return savePair(base, dims, 2,
                        [&](std::FILE *f) { writeAll(f, v.data(), static_cast<std::size_t>(v.size())); });
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool rk_IO::saveBinary(const double *const *const *a, int n1, int n2, int n3, char *name, int o1, int o2, int o3,
                       int rawOrder)
{
    try {
        std::string base;
        if (!baseName(name, 2, base) || !countsValid(n1, n2, n3) || (!a && product(n1, n2, n3)))
            return false;
        std::vector<double> copy(product(n1, n2, n3));
        std::size_t k = 0;
        for (int s = 0; s < n1; ++s)
            for (int i = 0; i < n2; ++i)
                for (int j = 0; j < n3; ++j)
                    copy[k++] = a[o1 + s][o2 + i][o3 + j];
        return saveCube(copy.data(), n1, n2, n3, base, rawOrder);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

int rk_IO::loadBinary(double *const *a, char *name, int rawOrder, int *dims, int rowsRoom, int colsRoom)
{
    try {
        std::string base;
        int nr = 0;
        int nc = 0;
        if (!baseName(name, 1, base) || !readDims(base, true, nr, nc))
            return -1;
        if (a) {
            if (nr > rowsRoom || nc > colsRoom)
                return -1;
            FilePtr f = openValues(base, product(nr, nc), sizeof(double));
            if (!f || !readRows(f.get(), a, nr, nc, rawOrder))
                return -1;
        }
        if (dims) {
            dims[0] = nr;
            dims[1] = nc;
        }
        return 0;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int rk_IO::loadBinary(double *a, char *name, int rawOrder, int *dims, std::size_t room)
{
    try {
        return loadContiguous(a, name, rawOrder, dims, room, true);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int rk_IO::loadBinary(float *a, char *name, int rawOrder, int *dims, std::size_t room)
{
    if (!a)
        return -1;
    try {
        return loadContiguous(a, name, rawOrder, dims, room, false);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int rk_IO::loadBinary(NRMat<double> &m, char *name, int rawOrder)
{
    m = NRMat<double>();
    try {
        std::string base;
        int nr = 0;
        int nc = 0;
        if (!baseName(name, 1, base) || !readDims(base, true, nr, nc))
            return -1;
        FilePtr f = openValues(base, product(nr, nc), sizeof(double));
        if (!f)
            return -1;
        NRMat<double> loaded(nr, nc);
        if (!readRows(f.get(), loaded.rows(), nr, nc, rawOrder))
            return -1;
        m = std::move(loaded);
        return 0;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}
