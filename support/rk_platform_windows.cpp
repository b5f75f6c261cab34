// The Windows side of the platform layer: UTF-8 paths opened with the
// wide-character calls, positioned reads through OVERLAPPED offsets, and
// files put in place with a write-through rename.
#ifdef _WIN32

#include "support/rk_platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <new>

namespace {

// Whether `text` is valid UTF-8 (no overlong forms, no surrogates).
bool valid_utf8(const char *text)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0) > 0;
}

std::wstring wide_or_throw(const char *text)
{
    if (text == nullptr || text[0] == '\0')
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, &out[0], n);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

// The wide form of a UTF-8 text. Names are UTF-8 only: a text that is not
// is never taken in another code page. Empty for null, for a text that is
// not UTF-8 and when memory is short; no_name_errno says which.
std::wstring wide(const char *text) noexcept
{
    try {
        return wide_or_throw(text);
    } catch (const std::bad_alloc &) {
        return std::wstring();
    }
}

// errno for a path wide() gave no name for: EINVAL for null and for a text
// that is not UTF-8 (an invalid file name), ENOENT for the empty text, else
// ENOMEM.
int no_name_errno(const char *path)
{
    if (path == nullptr || !valid_utf8(path))
        return EINVAL;
    return path[0] == '\0' ? ENOENT : ENOMEM;
}

// Whether the last component of `name` is a device's (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$), whatever follows a dot and
// whatever the case: Windows opens the device for it in any folder.
bool is_device_name(const std::wstring &name)
{
    const std::size_t slash = name.find_last_of(L"/\\:");
    std::wstring base = name.substr(slash == std::wstring::npos ? 0 : slash + 1);
    base = base.substr(0, base.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t &c : base)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    static const wchar_t *const devices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t *d : devices)
        if (base == d)
            return true;
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
}

std::string utf8(const wchar_t *text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

// errno for the thread's last Windows error.
int error_number(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        // A name no file can have (a line feed in it, say) names no file.
        return ENOENT;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_PARAMETER: return EINVAL;
    default: return EIO;
    }
}

int fail_errno()
{
    errno = error_number(GetLastError());
    return -1;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Takes over `handle` as a CRT descriptor; -1 (the handle closed) when
// that fails.
int descriptor_of(HANDLE handle, int flags)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

FILE *stream_of(int fd, const char *mode)
{
    FILE *file = _fdopen(fd, mode);
    if (file == nullptr) {
        const int cause = errno;
        _close(fd);
        errno = cause;
    }
    return file;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle on what `name` names (a folder too) that may only be asked about,
// never read or written; INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE open_to_ask(const std::wstring &name)
{
    return CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

int rk_open_regular(const char *path)
{
    const std::wstring name = wide(path);
    if (name.empty()) {
        errno = no_name_errno(path);
        return -1;
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;
        return -1;
    }
    // A device (CON waits on the console) is never opened.
    if (is_device_name(name)) {
        errno = EINVAL;
        return -1;
    }
    // A pipe or a device opens at once (a pipe with no free instance fails
    // at once); only a file on a disk is kept.
    HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_PIPE_BUSY ? EINVAL : error_number(error);
        return -1;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        errno = EINVAL;
        return -1;
    }
    return descriptor_of(handle, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

FILE *rk_fopen_regular(const char *path)
{
    const int fd = rk_open_regular(path);
    return fd < 0 ? nullptr : stream_of(fd, "rb");
}

long long rk_pread_full(int fd, void *buffer, std::size_t size, long long position)
{
    if (position < 0) {
        errno = EINVAL;
        return -1;
    }
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // A read at an OVERLAPPED offset moves the file's offset: it is put
    // back, so that a stream on the descriptor reads on where it was.
    LARGE_INTEGER offset{};
    const bool kept = SetFilePointerEx(handle, LARGE_INTEGER{}, &offset, FILE_CURRENT) != 0;
    char *at = static_cast<char *>(buffer);
    std::size_t done = 0;
    bool failed = false;
    while (done < size) {
        const std::size_t left = size - done;
        const DWORD ask = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        const unsigned long long from = static_cast<unsigned long long>(position) + done;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(from & 0xffffffffu);
        where.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD got = 0;
        if (!ReadFile(handle, at + done, ask, &got, &where)) {
            failed = GetLastError() != ERROR_HANDLE_EOF;
            if (failed)
                fail_errno();
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    if (kept) {
        const int cause = errno;
        SetFilePointerEx(handle, offset, nullptr, FILE_BEGIN);
        errno = cause;
    }
    return failed ? -1 : static_cast<long long>(done);
}

int rk_close(int fd) { return _close(fd); }

bool rk_descriptor_open(int fd)
{
    const intptr_t handle = _get_osfhandle(fd);
    if (handle != -1 && handle != -2)
        return true;
    errno = EBADF;
    return false;
}

bool rk_descriptor_info(int fd, long long *size, bool *regular)
{
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    LARGE_INTEGER bytes{};
    if (disk && !GetFileSizeEx(handle, &bytes)) {
        fail_errno();
        return false;
    }
    if (size != nullptr)
        *size = disk ? static_cast<long long>(bytes.QuadPart) : 0;
    if (regular != nullptr)
        *regular = disk;
    return true;
}

int rk_stream_seek(FILE *file, long long position, int whence) { return _fseeki64(file, position, whence); }

long long rk_stream_tell(FILE *file) { return _ftelli64(file); }

void rk_stream_flush_pending(FILE *file)
{
#ifdef _UCRT
    std::fflush(file);
#else
    // fflush of a stream that was last read drops what it read ahead and
    // leaves the descriptor past it, so that the caller's next read through
    // the stream would skip those bytes: only a stream last written, with
    // bytes in its buffer, is flushed.
    if ((file->_flag & _IOWRT) != 0 && file->_base != nullptr && file->_ptr > file->_base)
        std::fflush(file);
#endif
}

bool rk_append_whole(const char *path, const char *data, std::size_t size)
{
    const std::wstring name = wide(path);
    if (name.empty()) {
        errno = no_name_errno(path);
        return false;
    }
    HANDLE handle = CreateFileW(name.c_str(), FILE_APPEND_DATA | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK;
    LARGE_INTEGER old{};
    bool written = !regular || GetFileSizeEx(handle, &old);
    for (std::size_t done = 0; written && done < size;) {
        const std::size_t left = size - done;
        DWORD n = 0;
        written =
            WriteFile(handle, data + done, left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left), &n, nullptr) &&
            n > 0;
        done += n;
    }
    if (regular)
        written = written && FlushFileBuffers(handle);
    if (regular && !written) {
        // A failed append leaves the file as it was, not with half an entry.
        if (SetFilePointerEx(handle, old, nullptr, FILE_BEGIN))
            SetEndOfFile(handle);
    }
    return CloseHandle(handle) && written;
}

bool rk_list_folder(const char *folder, std::vector<std::string> &names)
{
    std::wstring pattern = wide(folder);
    if (pattern.empty())
        return false;
    if (pattern.back() != L'/' && pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    try {
        do
            names.push_back(utf8(entry.cFileName));
        while (FindNextFileW(search, &entry));
    } catch (...) {
        FindClose(search);
        throw;
    }
    FindClose(search);
    return true;
}

rk_path_kind rk_kind_of(const char *path)
{
    const std::wstring name = wide(path);
    if (name.empty()) {
        errno = no_name_errno(path);
        return errno == ENOENT ? rk_path_kind::absent : rk_path_kind::unknown;
    }
    // A device name (NUL, aux.ini, COM1) names no file wherever it stands.
    if (is_device_name(name)) {
        errno = EINVAL;
        return rk_path_kind::other;
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        errno = error_number(error);
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? rk_path_kind::absent
                                                                              : rk_path_kind::unknown;
    }
    errno = EISDIR;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return rk_path_kind::other;
    errno = EINVAL;
    // A device name (NUL, CON) has attributes too; only a file on a disk is
    // regular.
    HANDLE handle = open_to_ask(name);
    if (handle == INVALID_HANDLE_VALUE)
        return rk_path_kind::other;
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return disk ? rk_path_kind::regular : rk_path_kind::other;
}

namespace {

// What GetFileInformationByHandle tells of `path` (a folder too).
bool file_information(const char *path, BY_HANDLE_FILE_INFORMATION &info)
{
    const std::wstring name = wide(path);
    if (name.empty())
        return false;
    HANDLE handle = open_to_ask(name);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}

}  // namespace

bool rk_may_rename_over(const char *path)
{
    BY_HANDLE_FILE_INFORMATION info;
    return file_information(path, info) && info.nNumberOfLinks == 1;
}

bool rk_same_folder(const char *a, const char *b)
{
    BY_HANDLE_FILE_INFORMATION info_a;
    BY_HANDLE_FILE_INFORMATION info_b;
    return file_information(a, info_a) && file_information(b, info_b) &&
           info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
           info_a.nFileIndexHigh == info_b.nFileIndexHigh && info_a.nFileIndexLow == info_b.nFileIndexLow;
}

bool rk_is_link(const char *path)
{
    const std::wstring name = wide(path);
    if (name.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool rk_canonical_path(const char *path, std::string &resolved)
{
    const std::wstring name = wide(path);
    if (name.empty())
        return false;
    HANDLE handle = open_to_ask(name);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    std::wstring out(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(handle, &out[0], static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
    if (n >= out.size()) {
        out.resize(n + 1);
        n = GetFinalPathNameByHandleW(handle, &out[0], static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    if (n == 0 || n >= out.size())
        return false;
    out.resize(n);
    // \\?\C:\... is C:\..., and \\?\UNC\server\share\... is \\server\share\...
    if (out.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        out = L"\\\\" + out.substr(8);
    else if (out.compare(0, 4, L"\\\\?\\") == 0)
        out = out.substr(4);
    resolved = utf8(out.c_str());
    return !resolved.empty();
}

FILE *rk_create_new(const char *path, const char *)
{
    const std::wstring name = wide(path);
    if (name.empty()) {
        errno = no_name_errno(path);
        return nullptr;
    }
    if (is_device_name(name)) {
        errno = EINVAL;
        return nullptr;
    }
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail_errno();
        return nullptr;
    }
    const int fd = descriptor_of(handle, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        DeleteFileW(name.c_str());
        return nullptr;
    }
    FILE *file = stream_of(fd, "wb");
    if (file == nullptr)
        DeleteFileW(name.c_str());
    return file;
}

FILE *rk_open_to_rewrite(const char *path)
{
    const std::wstring name = wide(path);
    if (name.empty()) {
        errno = no_name_errno(path);
        return nullptr;
    }
    if (is_device_name(name)) {
        errno = EINVAL;
        return nullptr;
    }
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail_errno();
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        errno = EINVAL;
        return nullptr;
    }
    const int fd = descriptor_of(handle, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    return fd < 0 ? nullptr : stream_of(fd, "wb");
}

bool rk_cut_at_position(FILE *file)
{
    if (file == nullptr || std::fflush(file) != 0)
        return false;
    const long long length = _ftelli64(file);
    return length >= 0 && _chsize_s(_fileno(file), length) == 0;
}

bool rk_flush_to_disk(FILE *file)
{
    if (file == nullptr)
        return false;
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    HANDLE handle = handle_of(_fileno(file));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) && flushed;
}

bool rk_rename_over(const char *from, const char *to)
{
    const std::wstring source = wide(from), target = wide(to);
    if (source.empty() || target.empty()) {
        errno = no_name_errno(source.empty() ? from : to);
        return false;
    }
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool rk_hard_link(const char *existing, const char *link)
{
    const std::wstring source = wide(existing), name = wide(link);
    if (source.empty() || name.empty()) {
        errno = no_name_errno(source.empty() ? existing : link);
        return false;
    }
    if (CreateHardLinkW(name.c_str(), source.c_str(), nullptr))
        return true;
    fail_errno();
    return false;
}

bool rk_remove(const char *path)
{
    const std::wstring name = wide(path);
    return !name.empty() && DeleteFileW(name.c_str()) != 0;
}

long rk_process_id() { return static_cast<long>(GetCurrentProcessId()); }

bool rk_process_gone(long pid)
{
    if (pid <= 0)
        return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

bool rk_environment(const char *name, std::string &value)
{
    try {
        const std::wstring key = wide(name);
        if (key.empty())
            return false;
        const DWORD n = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
        if (n == 0)
            return false;
        std::wstring text(n, L'\0');
        const DWORD got = GetEnvironmentVariableW(key.c_str(), &text[0], n);
        if (got == 0 || got >= n)
            return false;
        text.resize(got);
        value = utf8(text.c_str());
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool rk_local_time(std::time_t when, std::tm *local) { return local != nullptr && localtime_s(local, &when) == 0; }

bool rk_valid_name(const char *path) { return path != nullptr && valid_utf8(path); }

#endif

#ifdef _WIN32

namespace {

long long ticks(const FILETIME &t)
{
    return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

bool identity_of_handle(HANDLE handle, rk_file_identity *identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        fail_errno();
        return false;
    }
    identity->device = info.dwVolumeSerialNumber;
    identity->file = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity->size =
        static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    identity->modified = ticks(info.ftLastWriteTime);
    identity->changed = basic.ChangeTime.QuadPart;
    return true;
}

}  // namespace

bool rk_identity_of(int fd, rk_file_identity *identity)
{
    return identity != nullptr && identity_of_handle(handle_of(fd), identity);
}

bool rk_identity_of_path(const char *path, rk_file_identity *identity)
{
    const std::wstring name = wide(path);
    if (name.empty() || identity == nullptr) {
        errno = EINVAL;
        return false;
    }
    HANDLE handle = open_to_ask(name);
    if (handle == INVALID_HANDLE_VALUE) {
        fail_errno();
        return false;
    }
    const bool known = identity_of_handle(handle, identity);
    CloseHandle(handle);
    return known;
}

double rk_memory_available()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return -1;
    // What may still be committed (memory and page file), and the address
    // space left to the process.
    const double commit = static_cast<double>(status.ullAvailPageFile);
    const double space = static_cast<double>(status.ullAvailVirtual);
    return commit < space ? commit : space;
}

int rk_processor_count()
{
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count > 0 ? static_cast<int>(count) : 1;
}

// Large pages on Windows need a privilege users lack: results take the heap.
void *rk_alloc_large(std::size_t bytes) { return std::malloc(bytes > 0 ? bytes : 1); }

void rk_free_large(void *memory, std::size_t) { std::free(memory); }

#endif
