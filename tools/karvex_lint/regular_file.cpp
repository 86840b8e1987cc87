/*
 * Opens the path and asks the open descriptor, not the name, for the file's type, so that the
 * answer is about what was really opened, then words that type unless it is acceptable or better
 * reported by the caller's own open.
 */
#include "karvex_lint/regular_file.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace karvex::lint {

namespace {

std::string kind_of(unsigned mode) {
    // The type is a value within the mask, not a set of flags, so it is compared whole.
    if ((mode & S_IFMT) == S_IFCHR) return "a device, not a regular file";
#ifdef S_IFIFO
    if ((mode & S_IFMT) == S_IFIFO) return "a named pipe, not a regular file";
#endif
#ifdef S_IFBLK
    if ((mode & S_IFMT) == S_IFBLK) return "a device, not a regular file";
#endif
#ifdef S_IFSOCK
    if ((mode & S_IFMT) == S_IFSOCK) return "a socket, not a regular file";
#endif
    return "not a regular file";
}

}  // namespace

std::string not_regular_file(const std::string& path) {
#ifdef _WIN32
    int fd = -1;
    if (_sopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0) != 0) return {};
    struct _stat64 st {};
    const bool known = _fstat64(fd, &st) == 0;
    _close(fd);
#else
    int fd = -1;
    do {
        // Without O_NONBLOCK, opening a pipe that has no writer would wait here; O_NOCTTY keeps a
        // terminal from becoming the controlling one.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {};
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
#endif
    // A directory is left to the open, which says so.
    if (!known || (st.st_mode & S_IFMT) == S_IFREG || (st.st_mode & S_IFMT) == S_IFDIR) return {};
    return kind_of(static_cast<unsigned>(st.st_mode));
}

}  // namespace karvex::lint
