/*
 * Carries out the file layer's calls on the operating system and turns each outcome into 0 or an
 * errno value. The os functions come in a Windows and a POSIX form with the same signatures, so
 * write_all and SystemsOwnCalls are written once over whichever is built. Opening does the most
 * work: it picks flags from status and access, opens, checks the descriptor it got, and undoes its
 * own creation when a check refuses the file. Nothing is remembered between calls; the caller
 * holds the descriptors.
 */
#include "io/system_calls.hpp"

#include "io/file_checks.hpp"

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace karvex {

namespace {

// The fallback keeps a failed call that left errno at 0 from being returned as 0, which callers
// read as success.
int errno_or(int fallback) { return errno != 0 ? errno : fallback; }

// What refuses a file just opened: one the run writes without creating it
// that has a second name, and a source that is not a regular file.
int refused(OpenStatus status, Access access, int fd) {
    // A new_file open is exempt because its exclusive create has just made the file.
    if (access == Access::read_write && status != OpenStatus::new_file) return file_checks::refuse_second_name(fd);
    if (access == Access::read_via_link) return file_checks::refuse_not_regular(fd);
    return 0;
}

// The calls themselves; the transfers return the byte count or -1.
namespace os {

#ifdef _WIN32
bool exists(const std::string& name) {
    struct _stat64 st;
    return _stat64(name.c_str(), &st) == 0;
}
// Where the standard library reports links on this system.
bool is_link(const std::string& name) {
    std::error_code ec;
    try {
        return std::filesystem::is_symlink(std::filesystem::symlink_status(std::filesystem::path(name), ec));
    } catch (const std::bad_alloc&) {
        return false;
    }
}
int open(const std::string& name, OpenStatus status, Access access, int& fd, long long& size) {
    // The run-time library has no "do not follow": a link it can see is
    // refused here, before the open.
    if (access != Access::read_via_link && is_link(name)) return ELOOP;
    // Binary mode turns off newline translation, so offsets and byte counts match what is stored.
    int flags = _O_BINARY | _O_NOINHERIT | (access == Access::read_write ? _O_RDWR : _O_RDONLY);
    if (status == OpenStatus::new_file) flags |= _O_CREAT | _O_EXCL;
    if (status == OpenStatus::unknown) flags |= _O_CREAT;
    // Asked before the open, because afterwards a file just created looks like one that was there
    // already.
    const bool existed = status == OpenStatus::unknown && exists(name);
    int rc = _sopen_s(&fd, name.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (rc == 0) rc = refused(status, access, fd);
    // A failed _sopen_s leaves fd at -1 and skips this block, so a new_file open that fails
    // because the name is taken does not delete the file standing there.
    if (rc != 0 && fd >= 0) {
        _close(fd);
        fd = -1;
        if (status == OpenStatus::new_file || (status == OpenStatus::unknown && !existed)) _unlink(name.c_str());
    }
    size = rc == 0 ? _filelengthi64(fd) : -1;
    return rc;
}
long long read(int fd, char* into, std::size_t size) { return _read(fd, into, static_cast<unsigned>(size)); }
long long write(int fd, const char* from, std::size_t size) { return _write(fd, from, static_cast<unsigned>(size)); }
int seek(int fd, long long at) { return _lseeki64(fd, at, SEEK_SET) == at ? 0 : errno_or(EIO); }
// _chsize_s returns the error code itself, so errno is not consulted.
int truncate(int fd, long long length) { return _chsize_s(fd, length); }
int close(int fd) { return _close(fd) == 0 ? 0 : errno_or(EIO); }
int unlink(const std::string& name) { return _unlink(name.c_str()) == 0 ? 0 : errno_or(EIO); }
#else
bool exists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0;
}
bool is_link(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
int open(const std::string& name, OpenStatus status, Access access, int& fd, long long& size) {
    int flags = O_CLOEXEC | (access == Access::read_write ? O_RDWR : O_RDONLY);
    if (access != Access::read_via_link) flags |= O_NOFOLLOW;
    // A file opened only to be read or removed does not wait for a writer
    // when it is a named pipe.
    if (access != Access::read_write) flags |= O_NONBLOCK;
    if (status == OpenStatus::new_file) flags |= O_CREAT | O_EXCL;
    if (status == OpenStatus::unknown) flags |= O_CREAT;
    struct stat st {};
    // lstat looks at the name itself, so even a link with no target counts as existing and is not
    // unlinked below.
    const bool existed = status == OpenStatus::unknown && ::lstat(name.c_str(), &st) == 0;
    do {
        fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    // Returns ahead of the cleanup below: this open made nothing, and unlinking here could remove
    // the existing file that made a new_file open fail. The size is left unset.
    if (fd < 0) return errno_or(EIO);
    int rc = 0;
    if (::fstat(fd, &st) != 0) {
        rc = errno_or(EIO);
    } else if (S_ISDIR(st.st_mode)) {
        rc = EISDIR;  // as an open for writing says of a directory
    } else {
        rc = refused(status, access, fd);
        // Not waiting was wanted for the open alone; with O_NONBLOCK cleared, later reads of a
        // pipe wait for data instead of failing with EAGAIN. O_CLOEXEC is masked out of the
        // argument because F_SETFL does not govern it, and the descriptor keeps it.
        if (rc == 0 && (flags & O_NONBLOCK) != 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK & ~O_CLOEXEC) != 0) {
            rc = errno_or(EIO);
        }
    }
    if (rc != 0) {
        ::close(fd);
        fd = -1;
        // What this open made goes with it.
        if (status == OpenStatus::new_file || (status == OpenStatus::unknown && !existed)) ::unlink(name.c_str());
    }
    size = S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
    return rc;
}
long long read(int fd, char* into, std::size_t size) {
    ssize_t got;
    do {
        got = ::read(fd, into, size);
    } while (got < 0 && errno == EINTR);
    return got;
}
long long write(int fd, const char* from, std::size_t size) {
    ssize_t put;
    do {
        put = ::write(fd, from, size);
    } while (put < 0 && errno == EINTR);
    return put;
}
int seek(int fd, long long at) { return ::lseek(fd, static_cast<off_t>(at), SEEK_SET) == at ? 0 : errno_or(EIO); }
int truncate(int fd, long long length) { return ::ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno_or(EIO); }
// Unlike read and write, close is not repeated after EINTR: on Linux the descriptor is already
// released, and a second close could hit one reused elsewhere.
int close(int fd) { return ::close(fd) == 0 ? 0 : errno_or(EIO); }
int unlink(const std::string& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno_or(EIO); }
#endif
int rename(const std::string& from, const std::string& to) { return file_checks::rename_replacing(from, to); }

// Writes all of the bytes; 0 or the status code of the refusal.
int write_all(int fd, const char* from, std::size_t size) {
    // A write may take only part of the bytes: if 60 of 100 go out, from moves on by 60 and the
    // next turn offers the other 40. A size of 0 makes no call and succeeds.
    while (size > 0) {
        errno = 0;
        const long long put = write(fd, from, size);
        // A write of 0 bytes counts as a refusal, since repeating it could loop forever. With
        // errno cleared before the call, it yields EIO rather than an older error.
        if (put <= 0) return errno_or(EIO);
        from += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

}  // namespace os

class SystemsOwnCalls final : public SystemCalls {
public:
    bool exists(const std::string& name) override { return os::exists(name); }
    bool is_link(const std::string& name) override { return os::is_link(name); }
    int open(const std::string& name, OpenStatus status, Access access, int& fd, long long& size) override {
        return os::open(name, status, access, fd, size);
    }
    int read(int fd, char* into, std::size_t size, std::size_t& got) override {
        errno = 0;
        const long long n = os::read(fd, into, size);
        // got is 0 both on failure and at the end of the file; the return value tells them apart.
        got = n > 0 ? static_cast<std::size_t>(n) : 0;
        return n < 0 ? errno_or(EIO) : 0;
    }
    int write(int fd, const char* from, std::size_t size) override { return os::write_all(fd, from, size); }
    int seek(int fd, long long at) override { return os::seek(fd, at); }
    int truncate(int fd, long long length) override { return os::truncate(fd, length); }
    int close(int fd) override { return os::close(fd); }
    int remove(const std::string& name) override { return os::unlink(name); }
    int rename(const std::string& from, const std::string& to) override { return os::rename(from, to); }
};

}  // namespace

SystemCalls& system_calls() {
    static SystemsOwnCalls calls;
    return calls;
}

}  // namespace karvex
