#include "io/file_checks.hpp"

#include <cerrno>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <cstdio>
#include <sys/stat.h>
#endif

namespace karvex::file_checks {

#ifdef _WIN32

namespace {

// The run-time library's number for a system error, as the file layer's
// other codes are.
int code_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        default: return EIO;
    }
}

}  // namespace

int refuse_second_name(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0) return EIO;
    return info.nNumberOfLinks > 1 ? EMLINK : 0;
}

int refuse_not_regular(int fd) {
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0) return errno != 0 ? errno : EIO;
    return (st.st_mode & _S_IFMT) == _S_IFREG ? 0 : EINVAL;
}

int rename_replacing(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) return 0;
    return code_of(GetLastError());
}

#else

int refuse_second_name(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno != 0 ? errno : EIO;
    return S_ISREG(st.st_mode) && st.st_nlink > 1 ? EMLINK : 0;
}

int refuse_not_regular(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno != 0 ? errno : EIO;
    return S_ISREG(st.st_mode) ? 0 : EINVAL;
}

int rename_replacing(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

#endif

}  // namespace karvex::file_checks
