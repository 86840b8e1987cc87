#include "shell/posix_platform.hpp"

#include "io/name_case.hpp"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvex {

std::string posix_path(const std::string& path) {
    std::string out = path;
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

namespace {

// Opens the file for reading without waiting (a named pipe without a writer
// would hold the start for ever) and closes it again: true for a regular
// file, and for a directory, which opens for reading too; false for a
// named pipe, a device or a socket, which the run refuses to read.
bool opens_for_reading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool readable = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
    ::close(fd);
    return readable;
}

}  // namespace

PosixPlatform::~PosixPlatform() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

void PosixPlatform::show_box(const std::string& text, const std::string& caption, BoxKind kind) {
    (void)kind;
    std::fprintf(out_, "[%s] %s\n", caption.c_str(), text.c_str());
    std::fflush(out_);
}

bool PosixPlatform::change_directory(const std::string& path) {
    return ::chdir(posix_path(path).c_str()) == 0;
}

// The probe follows the compiler's rule for names: when no file of exactly
// that name exists, the one file whose name matches it without regard to
// case is taken.
bool PosixPlatform::can_open_for_reading(const std::string& path) {
    std::string p = posix_path(path);
    if (opens_for_reading(p)) return true;
    if (p.empty()) return false;
    std::filesystem::path fp(p);
    std::string dir = fp.has_parent_path() ? fp.parent_path().string() : std::string(".");
    std::string match = find_unique_case_match(dir, fp.filename().string());
    return !match.empty() && opens_for_reading(match);
}

// A directory the run may not read cannot be opened for the lock; the run
// then goes on without it, as it did before there was one. Only a lock held
// by another process refuses the run.
bool PosixPlatform::lock_directory() {
    if (lock_fd_ >= 0) return true;
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lock_fd_ = fd;
        return true;
    }
    const bool held_elsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    return !held_elsewhere;
}

}  // namespace karvex
