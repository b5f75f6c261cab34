// The Windows side of what saves need: LockFileEx locks of a file beside
// the one saved (removed when the last holder closes it), random names from
// the runtime's rand_s, reparse points followed to the file they name.
#ifdef _WIN32

// rand_s is declared only on request.
#define _CRT_RAND_S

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
#include <cstring>
#include <new>

namespace {

std::wstring wide(const char *text) noexcept
{
    try {
        if (text == nullptr || text[0] == '\0')
            return std::wstring();
        UINT page = CP_UTF8;
        int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
        if (n <= 0) {
            page = CP_ACP;
            n = MultiByteToWideChar(page, 0, text, -1, nullptr, 0);
        }
        if (n <= 0)
            return std::wstring();
        std::wstring out(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(page, page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text, -1, &out[0], n);
        out.resize(static_cast<std::size_t>(n - 1));
        return out;
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return std::wstring();
    }
}

int error_number(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EAGAIN;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
    }
}

}  // namespace

long long rk_lock_take(const char *path, const char *, int wait_ms)
{
    const std::wstring name = wide(path);
    if (name.empty()) {
        errno = EINVAL;
        return -1;
    }
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wait_ms > 0 ? wait_ms : 0);
    DWORD pause = 1;
    for (;;) {
        // Removed when its last handle closes; until then a new open is
        // refused (access denied), which counts as the lock being held.
        HANDLE handle = CreateFileW(
            name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        bool busy = false;
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // A file that is there but refused is one about to go.
            busy = error == ERROR_SHARING_VIOLATION ||
                   (error == ERROR_ACCESS_DENIED && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES);
            if (!busy) {
                errno = error_number(error);
                return -1;
            }
        } else {
            BY_HANDLE_FILE_INFORMATION info;
            if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
                (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
                CloseHandle(handle);
                errno = EINVAL;
                return -1;
            }
            OVERLAPPED whole{};
            if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
                return static_cast<long long>(reinterpret_cast<intptr_t>(handle));
            const DWORD error = GetLastError();
            CloseHandle(handle);
            busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
            if (!busy) {
                errno = error_number(error);
                return -1;
            }
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            errno = EAGAIN;
            return -1;
        }
        const ULONGLONG left = deadline - now;
        Sleep(pause < left ? pause : static_cast<DWORD>(left));
        pause = pause < 16 ? pause * 2 : 16;
    }
}

void rk_lock_release(long long handle, const char *)
{
    if (handle == -1 || handle == 0)
        return;
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)));
}

bool rk_random_bytes(void *buffer, std::size_t size)
{
    unsigned char *at = static_cast<unsigned char *>(buffer);
    for (std::size_t done = 0; done < size;) {
        unsigned int value = 0;
        if (rand_s(&value) != 0)
            return false;
        for (int i = 0; i < 4 && done < size; ++i, value >>= 8)
            at[done++] = static_cast<unsigned char>(value & 0xff);
    }
    return true;
}

bool rk_follow_links(const char *path, std::string &resolved)
{
    // Windows has no sticky folders: a reparse point is followed to the
    // file it names, which must be there.
    if (path == nullptr) {
        errno = ENOENT;
        return false;
    }
    if (!rk_is_link(path)) {
        resolved = path;
        return true;
    }
    if (rk_canonical_path(path, resolved))
        return true;
    errno = ENOENT;
    return false;
}

double rk_seconds_since_change(const char *path)
{
    const std::wstring name = wide(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (name.empty() || !GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data))
        return -1;
    FILETIME now_time;
    GetSystemTimeAsFileTime(&now_time);
    ULARGE_INTEGER then, now;
    then.LowPart = data.ftLastWriteTime.dwLowDateTime;
    then.HighPart = data.ftLastWriteTime.dwHighDateTime;
    now.LowPart = now_time.dwLowDateTime;
    now.HighPart = now_time.dwHighDateTime;
    // Hundreds of nanoseconds.
    return (static_cast<double>(now.QuadPart) - static_cast<double>(then.QuadPart)) / 1e7;
}

bool rk_rename_keeping(const char *from, const char *to)
{
    const std::wstring source = wide(from), target = wide(to);
    if (source.empty() || target.empty()) {
        errno = ENOENT;
        return false;
    }
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
        return rk_rename_over(from, to);
    if (ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return true;
    errno = error_number(GetLastError());
    return false;
}

void rk_at_fork_child(void (*)()) {}

bool rk_copy_attributes(FILE *made, const char *like)
{
    // The new file has what its folder gives until rk_rename_keeping
    // passes the old file's access list and attributes on to it.
    if (made == nullptr || like == nullptr) {
        errno = EINVAL;
        return false;
    }
    return true;
}

#endif
