// What the tools write, to standard output or to a file they make, with
// every write and the close checked: the first failure is kept with the
// system's code, so that a tool never reports success for output it could
// not write. A reader that goes away (`| head`) ends the program quietly,
// as it ends any command-line tool.
#pragma once

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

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

namespace karvex::tools {

// The exit status of output that could not be written.
inline constexpr int status_unwritten = 2;

namespace os {
#ifdef _WIN32
inline long long write_some(int fd, const char* from, std::size_t n) {
    return _write(fd, from, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
inline int close_fd(int fd) { return _close(fd) == 0 ? 0 : (errno != 0 ? errno : EIO); }
inline bool is_terminal(int fd) { return _isatty(fd) != 0; }
inline bool is_regular(int fd) {
    struct _stat64 st {};
    return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}
// A file made or emptied for writing; the system's code when it cannot be.
inline int create_file(const std::string& path, int& fd) {
    return _sopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                    _S_IREAD | _S_IWRITE);
}
#else
inline long long write_some(int fd, const char* from, std::size_t n) { return ::write(fd, from, n); }
inline int close_fd(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }
inline bool is_terminal(int fd) { return ::isatty(fd) != 0; }
inline bool is_regular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
inline int create_file(const std::string& path, int& fd) {
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? errno : 0;
}
#endif
}  // namespace os

// All of `n` bytes to `fd`; the system's code of the failure, 0 when all
// were written.
inline int write_all(int fd, const char* from, std::size_t n) {
    while (n > 0) {
        const long long wrote = os::write_some(fd, from, n);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return wrote < 0 && errno != 0 ? errno : EIO;
        from += wrote;
        n -= static_cast<std::size_t>(wrote);
    }
    return 0;
}

// A stream's buffer over an open file descriptor: written a block at a
// time (a line at a time on a terminal). After the first failure what
// follows is dropped and the stream goes bad.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd), line_at_a_time_(os::is_terminal(fd)) {
        setp(block_, block_ + sizeof block_);
    }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
    ~DescriptorBuffer() override { close(); }

    // Writes what is held and closes the descriptor; the system's code of
    // the first failure of a write or of the close, 0 when there was none.
    int close() {
        drain();
        if (fd_ >= 0) {
            const int rc = os::close_fd(fd_);
            if (error_ == 0) error_ = rc;
            fd_ = -1;
        }
        return error_;
    }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize done = 0; done < n;) {
            if (pptr() == epptr() && !drain()) return done;
            const std::streamsize take = std::min<std::streamsize>(epptr() - pptr(), n - done);
            std::memcpy(pptr(), s + done, static_cast<std::size_t>(take));
            pbump(static_cast<int>(take));
            done += take;
        }
        if (line_at_a_time_ && std::memchr(s, '\n', static_cast<std::size_t>(n)) != nullptr && !drain()) return 0;
        return n;
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    // What is held, written; false once a write has failed.
    bool drain() {
        if (error_ == 0 && fd_ >= 0 && pptr() > pbase())
            error_ = write_all(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(block_, block_ + sizeof block_);
        return error_ == 0;
    }

    int fd_;
    bool line_at_a_time_;
    int error_ = 0;
    char block_[64 * 1024];
};

// A tool's standard output for the whole run.
class StandardOutput {
public:
    explicit StandardOutput(const char* program) : program_(program), buffer_(1), stream_(&buffer_) {
#ifdef SIGPIPE
        // A reader that went away ends the program without a word, even
        // when the parent ignored the signal.
        std::signal(SIGPIPE, SIG_DFL);
#endif
    }

    std::ostream& stream() { return stream_; }

    // The run's exit status when everything it wrote was written and
    // closed; otherwise one line on `err` and status_unwritten. A reader
    // that went away (where no signal ends the program) ends it quietly.
    int finish(int status, std::ostream& err) {
        stream_.flush();
        const int code = buffer_.close();
        if (code == 0) return status;
        if (code != EPIPE) err << program_ << ": error writing standard output: " << std::strerror(code) << "\n";
        return status_unwritten;
    }

private:
    const char* program_;
    DescriptorBuffer buffer_;
    std::ostream stream_;
};

// Makes or empties the file and writes `bytes` to it; the system's code of
// the failure, 0 when every byte was written and the file closed. A regular
// file that could not be written whole is removed (a device named as the
// file, such as /dev/full, stays).
inline int write_whole_file(const std::string& path, std::string_view bytes) {
    int fd = -1;
    if (const int rc = os::create_file(path, fd); rc != 0) return rc;
    const bool regular = os::is_regular(fd);
    int rc = write_all(fd, bytes.data(), bytes.size());
    const int closed = os::close_fd(fd);
    if (rc == 0) rc = closed;
    if (rc != 0 && regular) std::remove(path.c_str());
    return rc;
}

}  // namespace karvex::tools
