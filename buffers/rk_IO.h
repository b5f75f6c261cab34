// Numeric matrices and vectors saved to and loaded from a pair of plain
// binary files: B.bin with the values, column by column, and B_dim.bin with
// the dimensions as 32-bit integers, both in the machine's byte order.
#pragma once

#include <cstddef>
#include <vector>

// A matrix of nrows() x ncols() values, element (i, j) at row i, column j,
// every row a separate pointer into one block. A matrix without columns
// keeps no row pointers: each of its rows is the empty block itself, so that
// its size costs nothing whatever its number of rows. Movable, not copyable
// (the row pointers point into the block it owns).
template <class T>
class NRMat {
public:
    NRMat() = default;
    // Throws std::bad_alloc when the block cannot be obtained.
    NRMat(int rows, int cols)
        : nn(rows > 0 ? rows : 0), mm(cols > 0 ? cols : 0),
          store(static_cast<std::size_t>(nn) * static_cast<std::size_t>(mm)),
          v(mm > 0 ? static_cast<std::size_t>(nn) : 0)
    {
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = store.data() + i * static_cast<std::size_t>(mm);
    }
    NRMat(const NRMat &) = delete;
    NRMat &operator=(const NRMat &) = delete;
    NRMat(NRMat &&) = default;
    NRMat &operator=(NRMat &&) = default;

    int nrows() const { return nn; }
    int ncols() const { return mm; }
    T *operator[](int i) { return mm > 0 ? v[static_cast<std::size_t>(i)] : store.data(); }
    const T *operator[](int i) const { return mm > 0 ? v[static_cast<std::size_t>(i)] : store.data(); }
    // The row pointers, null for a matrix without values.
    T *const *rows() const { return v.empty() ? nullptr : v.data(); }

private:
    int nn = 0;
    int mm = 0;
    std::vector<T> store;
    std::vector<T *> v;
};

// A vector of size() values.
template <class T>
class NRVec {
public:
    NRVec() = default;
    // Throws std::bad_alloc when the values cannot be obtained.
    explicit NRVec(int n) : store(static_cast<std::size_t>(n > 0 ? n : 0)) {}

    int size() const { return static_cast<int>(store.size()); }
    T &operator[](int i) { return store[static_cast<std::size_t>(i)]; }
    const T &operator[](int i) const { return store[static_cast<std::size_t>(i)]; }
    const T *data() const { return store.data(); }

private:
    std::vector<T> store;
};

// Save and load operations on matrix file pairs. All are static; the class
// holds nothing.
//
// Names: the text from the last "." of the file-name part of `name` is
// upper-cased in the caller's text, and cut there when it reads ".BIN"; what
// remains is the base name B, which with "_dim.bin" appended must be shorter
// than 255 characters. "run.bin", "run.BIN" and "run" all give run.bin and
// run_dim.bin; "run.txt" becomes "run.TXT" and gives run.TXT.bin. A dot in a
// folder name is not an extension and is never touched.
//
// Order: with rawOrder 0 the value file holds the matrix column by column
// (element (i, j) of an nr x nc matrix is value i + j * nr); with rawOrder
// non-zero the caller's memory is written unchanged (row order for the
// contiguous overloads, row after row for the row-pointer overloads). A
// three-dimensional array n1 x n2 x n3 held at a * n2 * n3 + i * n3 + j is
// written slab a after slab a, each slab in column order.
//
// Saving writes both files beside the pair they replace and renames them
// into place only once both are complete on disk, while it holds the save
// locks of both, so that two saves of a pair take turns. Dimensions that do
// not change are left as they are, and the values replace the old ones in
// one rename. Otherwise the dimensions go first, then the values; should
// the second rename fail, the old dimensions are put back, and should the
// process die between the two, the next save of the pair puts the old pair
// back before it begins. Every saveBinary gives true when the new pair is
// in place, false
// when nothing changed: a name that is too long, a negative count, a file
// that cannot be made beside its old one or an old one that is not a
// regular file, or a write that failed (a full disk) leave the old pair
// byte for byte, and so does another save that held the pair longer than
// the lock's wait (ten seconds).
//
// Loading opens the files without waiting on them and reads them only when
// they are regular files; anything else counts as a file that cannot be
// opened.
class rk_IO {
public:
    virtual ~rk_IO();

    // Three-dimensional array; dimensions n1, n2, n3.
    static bool saveBinary(const double *a, int n1, int n2, int n3, char *name, int rawOrder);
    // Matrix held in row order; dimensions nr, nc.
    static bool saveBinary(const double *a, int nr, int nc, char *name, int rawOrder);
    static bool saveBinary(const int *a, int nr, int nc, char *name, int rawOrder);
    // 4-byte values.
    static bool saveBinary(const float *a, int nr, int nc, char *name, int rawOrder);

    // Row pointers. Column order writes element (j, i) from row rowOffset + j,
    // column colOffset + i; raw order writes rows 0 to nr - 1, columns 0 to
    // nc - 1 with the offsets not applied. The name's base is taken twice, so
    // "m.bin.bin" gives the pair m.bin and m_dim.bin.
    static bool saveBinary(const double *const *a, int nr, int nc, char *name, int rowOffset, int colOffset,
                           int rawOrder);
    // 4-byte values, otherwise as the double form.
    static bool saveBinary(const float *const *a, int nr, int nc, char *name, int rowOffset, int colOffset,
                           int rawOrder);
    // Copies rows rowOffset + i, columns colOffset + j into doubles and saves
    // the copy with the double form, offsets 0: here raw order applies the
    // offsets too.
    static bool saveBinary(const int *const *a, int nr, int nc, char *name, int rowOffset, int colOffset, int rawOrder);

    // Column order; dimensions rows, columns.
    static bool saveBinary(const NRMat<double> &m, char *name);
    // The values in order; dimensions length, 1.
    static bool saveBinary(const NRVec<double> &v, char *name);

    // Three levels of pointers: element (o1 + a, o2 + i, o3 + j) for a < n1,
    // i < n2, j < n3 is copied into a contiguous array and saved as a
    // three-dimensional array. The name's base is taken twice.
    static bool saveBinary(const double *const *const *a, int n1, int n2, int n3, char *name, int o1, int o2, int o3,
                           int rawOrder);

    // Loading. The dimensions come from B_dim.bin or, for the double loaders,
    // from B.dim. When a destination is passed, its room is passed with it,
    // and the dimensions must fit both the room and the values file before
    // anything is written. dims (two ints, may be null) receives nr and nc
    // on success only. A null destination is passed typed, for example
    // static_cast<double **>(nullptr).
    // Returns 0, or -1 when no dimensions file can be opened or read, the
    // dimensions are negative, do not fit the room or are not exactly the
    // values the values file holds (nothing written then; a pair torn by a
    // crash is never read as a matrix), or a read fails.
    //
    // Row pointers (null to read the dimensions only): rowsRoom rows of
    // colsRoom values each. Column order reads column i into rows 0 to nr - 1
    // at position i; raw order fills row i with nc consecutive values.
    static int loadBinary(double *const *a, char *name, int rawOrder, int *dims, int rowsRoom, int colsRoom);
    // Contiguous (null to read the dimensions only), room values: column
    // order stores value i + j * nr at i * nc + j; raw order copies nr * nc
    // values unchanged.
    static int loadBinary(double *a, char *name, int rawOrder, int *dims, std::size_t room);
    // 4-byte values; a destination is required and there is no ".dim" name.
    static int loadBinary(float *a, char *name, int rawOrder, int *dims, std::size_t room);
    // Into a matrix sized from the dimensions (checked against the values
    // file before anything is allocated); m is left empty on -1.
    static int loadBinary(NRMat<double> &m, char *name, int rawOrder);
};
