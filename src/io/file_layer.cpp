#include "io/file_layer.hpp"

#include "io/file_checks.hpp"
#include "io/name_case.hpp"
#include "text/fixed.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// The block of every open file: read ahead, or written and not yet handed
// over.
constexpr std::size_t block_size = 1 << 15;

int errno_or(int fallback) { return errno != 0 ? errno : fallback; }

// What refuses a file just opened: one the run writes without creating it
// that has a second name, and a source that is not a regular file.
int refused(OpenStatus status, Access access, int fd) {
    if (access == Access::read_write && status != OpenStatus::new_file) return file_checks::refuse_second_name(fd);
    if (access == Access::read_via_link) return file_checks::refuse_not_regular(fd);
    return 0;
}

// The system's own calls on a file descriptor. Each returns 0 or the
// system's status code (errno); the transfers return the byte count or -1.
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
    int flags = _O_BINARY | _O_NOINHERIT | (access == Access::read_write ? _O_RDWR : _O_RDONLY);
    if (status == OpenStatus::new_file) flags |= _O_CREAT | _O_EXCL;
    if (status == OpenStatus::unknown) flags |= _O_CREAT;
    const bool existed = status == OpenStatus::unknown && exists(name);
    int rc = _sopen_s(&fd, name.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (rc == 0) rc = refused(status, access, fd);
    if (rc != 0 && fd >= 0) {
        _close(fd);
        fd = -1;
        if (status == OpenStatus::new_file || (status == OpenStatus::unknown && !existed)) _unlink(name.c_str());
    }
    size = rc == 0 ? _filelengthi64(fd) : -1;
    return rc;
}
long long read(int fd, char* into, std::size_t size) { return _read(fd, into, static_cast<unsigned>(size)); }
long long write(int fd, const char* from, std::size_t size) {
    return _write(fd, from, static_cast<unsigned>(size));
}
int seek(int fd, long long at) { return _lseeki64(fd, at, SEEK_SET) == at ? 0 : errno_or(EIO); }
int cut(int fd, long long length) { return _chsize_s(fd, length); }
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
    const bool existed = status == OpenStatus::unknown && ::lstat(name.c_str(), &st) == 0;
    do {
        fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno_or(EIO);
    int rc = 0;
    if (::fstat(fd, &st) != 0) {
        rc = errno_or(EIO);
    } else if (S_ISDIR(st.st_mode)) {
        rc = EISDIR;  // as an open for writing says of a directory
    } else {
        rc = refused(status, access, fd);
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
int cut(int fd, long long length) { return ::ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno_or(EIO); }
int close(int fd) { return ::close(fd) == 0 ? 0 : errno_or(EIO); }
int unlink(const std::string& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno_or(EIO); }
#endif
int rename(const std::string& from, const std::string& to) { return file_checks::rename_replacing(from, to); }

// Writes all of the bytes; 0 or the status code of the refusal.
int write_all(int fd, const char* from, std::size_t size) {
    while (size > 0) {
        errno = 0;
        const long long put = write(fd, from, size);
        if (put <= 0) return errno_or(EIO);
        from += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

}  // namespace os

// The width of a card, of a body record line and of a message line: most
// lines a run writes.
constexpr std::size_t card_line = 80;

// Puts the characters of a line end or a record's tail, one or two as a
// rule, without a call of the library's copy for so few.
void put_short(char* into, std::string_view text) {
    switch (text.size()) {
        case 2: into[1] = text[1]; [[fallthrough]];
        case 1: into[0] = text[0]; [[fallthrough]];
        case 0: break;
        default: text.copy(into, text.size());
    }
}

// The first character of [from, to) that is not a blank, or `to`; eight
// at a time over a long run of blanks.
const char* first_nonblank(const char* from, const char* to) {
    constexpr std::uint64_t blanks = 0x2020202020202020ULL;
    for (; to - from >= 8; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, from, sizeof word);
        if (word != blanks) break;
    }
    while (from != to && *from == ' ') ++from;
    return from;
}

}  // namespace

const char* file_op_name(FileOp op) {
    switch (op) {
        case FileOp::open: return "open";
        case FileOp::write: return "write";
        case FileOp::read: return "read";
        case FileOp::seek: return "seek";
        case FileOp::truncate: return "truncate";
        case FileOp::flush: return "flush";
        case FileOp::close: return "close";
        case FileOp::remove: return "remove";
        case FileOp::rename: return "rename";
    }
    return "?";
}

FileLayer::FileLayer(std::string_view line_end) : line_end_(line_end) {}

FileLayer::~FileLayer() {
    for (Slot& s : slots_) {
        if (!s.open) continue;
        hand_over(s);
        os::close(s.fd);
    }
}

int FileLayer::name_index(const std::string& name) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return static_cast<int>(i);
    }
    names_.push_back(name);
    counts_.push_back({});
    return static_cast<int>(names_.size() - 1);
}

bool FileLayer::planned_failure(FileOp op, int index, int n, int& code) {
    const int kind = static_cast<int>(op);
    bool failed = false;
    if (plan.fail_global_index > 0 && op_count_ == plan.fail_global_index) {
        code = plan.global_code;
        failed = true;
    }
    for (const Fault& fault : plan.faults) {
        if (failed || fault.op != op) continue;
        int seen = n;
        if (fault.name.empty()) {
            // An unnamed fault counts the operation over all files.
            seen = 0;
            for (const auto& per_name : counts_) seen += per_name[static_cast<std::size_t>(kind)];
        } else if (fault.name != names_[static_cast<std::size_t>(index)]) {
            continue;
        }
        if (seen == fault.occurrence) {
            code = fault.code;
            failed = true;
        }
    }
    if (record_ops) ops.push_back({op, names_[static_cast<std::size_t>(index)], failed});
    return failed;
}

bool FileLayer::exists(const std::string& name) const { return os::exists(name); }

bool FileLayer::is_link(const std::string& name) const { return os::is_link(name); }

std::string FileLayer::resolve_case(const std::string& name) const {
    try {
        if (exists(name)) return name;
        std::string match = find_unique_case_match(".", name);
        return match.empty() ? name : std::filesystem::path(match).filename().string();
    } catch (const std::exception&) {
        return name;
    }
}

const FileLayer::Slot* FileLayer::find(int unit) const {
    if (in_unit_table(unit) && !find_by_scan) return by_unit_[static_cast<std::size_t>(unit)];
    for (const Slot& s : slots_) {
        if (s.open && s.unit == unit) return &s;
    }
    return nullptr;
}

FileLayer::Slot* FileLayer::find(int unit) {
    return const_cast<Slot*>(static_cast<const FileLayer&>(*this).find(unit));
}

bool FileLayer::is_open(int unit) const { return find(unit) != nullptr; }

int FileLayer::open(int unit, const std::string& name, OpenStatus status, Organisation org, int record_length,
                    Access access) {
    return open_as(unit, name, name, status, org, record_length, access);
}

int FileLayer::open_as(int unit, const std::string& name, const std::string& disk_name, OpenStatus status,
                       Organisation org, int record_length, Access access) {
    // The slot last used by this unit keeps its block; else a slot never
    // used; else any closed one.
    Slot* chosen = nullptr;
    for (Slot& s : slots_) {
        if (!s.open && s.unit == unit) chosen = &s;
    }
    for (Slot& s : slots_) {
        if (chosen == nullptr && !s.open && s.unit == 0) chosen = &s;
    }
    for (Slot& s : slots_) {
        if (chosen == nullptr && !s.open) chosen = &s;
    }
    try {
        const int index = name_index(name);
        int code = 0;
        if (fails(FileOp::open, index, code)) return failure(code, false);
        if (is_open(unit)) return failure(EBUSY, false);
        if (chosen == nullptr) return failure(EMFILE, false);
        return open_slot(*chosen, unit, name, disk_name, status, org, record_length, access);
    } catch (const std::bad_alloc&) {
        return failure(ENOMEM, false);
    }
}

int FileLayer::open_slot(Slot& s, int unit, const std::string& name, const std::string& disk_name,
                         OpenStatus status, Organisation org, int record_length, Access access) {
    const std::size_t record_size = static_cast<std::size_t>(std::max(record_length, 0)) + line_end_.size();
    if (org == Organisation::direct && (record_length <= 0 || record_size > block_size)) {
        return failure(EINVAL, false);
    }
    if (!s.block) {
        s.block.reset(new (std::nothrow) char[block_size]);
        if (!s.block) return failure(ENOMEM, false);
    }
    s.name.reserve(disk_name.size());  // may throw: before anything is open
    int fd = -1;
    long long size = -1;
    if (int rc = os::open(disk_name, status, access, fd, size); rc != 0) return failure(rc, false);
    s.unit = unit;
    s.open = true;
    if (in_unit_table(unit)) by_unit_[static_cast<std::size_t>(unit)] = &s;
    s.fd = fd;
    s.name = disk_name;
    s.name_index = name_index(name);
    s.org = org;
    s.record_length = record_length;
    s.record_size = record_size;
    s.held = Held::nothing;
    s.block_at = 0;
    s.block_end = s.next = 0;
    s.position = 0;
    s.system_at = 0;
    s.file_end = size;
    s.tail_cut = false;
    s.cut_due = false;
    return 0;
}

int FileLayer::close(int unit, Disposition disposition) {
    Slot* found = find(unit);
    if (found == nullptr) return 0;
    Slot& s = *found;
    int result = 0;
    bool writing = false;
    if (disposition == Disposition::keep) {
        result = hand_over(s);
        writing = result != 0;
    }
    s.open = false;
    if (in_unit_table(unit)) by_unit_[static_cast<std::size_t>(unit)] = nullptr;
    s.held = Held::nothing;
    int code = 0;
    if (fails(FileOp::close, s.name_index, code)) {
        os::close(s.fd);
        if (result == 0) result = code;
    } else if (int rc = os::close(s.fd); rc != 0 && result == 0) {
        result = rc;
    }
    s.fd = -1;
    if (disposition == Disposition::remove) {
        if (fails(FileOp::remove, s.name_index, code)) return failure(code, false);
        if (int rc = os::unlink(s.name); rc != 0 && result == 0) result = rc;
    }
    return result == 0 ? 0 : failure(result, writing);
}

int FileLayer::remove(const std::string& name) {
    int code = 0;
    try {
        if (fails(FileOp::remove, name_index(name), code)) return failure(code, false);
    } catch (const std::bad_alloc&) {
        return failure(ENOMEM, false);
    }
    const int rc = os::unlink(name);
    return rc == 0 ? 0 : failure(rc, false);
}

int FileLayer::rename(const std::string& from, const std::string& to) {
    int code = 0;
    try {
        if (fails(FileOp::rename, name_index(to), code)) return failure(code, false);
    } catch (const std::bad_alloc&) {
        return failure(ENOMEM, false);
    }
    const int rc = os::rename(from, to);
    return rc == 0 ? 0 : failure(rc, false);
}

int FileLayer::place(Slot& s, long long at) {
    if (s.system_at == at) return 0;
    int code = 0;
    if (fails(FileOp::seek, s.name_index, code)) return code;
    s.system_at = -1;
    if (int rc = os::seek(s.fd, at); rc != 0) return rc;
    s.system_at = at;
    return 0;
}

// Truncates are counted for the fault plan where the run asks for them, and
// handed to the system only when they change the file: on some file systems
// (ext4 among them) a truncate, even one that changes nothing, and any
// truncate to no bytes at all, makes the next close write the file's data to
// disk at once and wait for its blocks, which costs a run more than all its
// writes. So a file known to end at `at` already is left as it is, and the
// cut a write makes of what stood behind it waits until the written bytes are
// handed over (cut_after_written). The tests compare this with a layer that
// hands every truncate to the system where it is counted (cuts_where_counted).
int FileLayer::cut(Slot& s, long long at) {
    int code = 0;
    if (fails(FileOp::truncate, s.name_index, code)) return failure(code, true);
    if (!cuts_where_counted && s.file_end == at) return 0;
    return cut_now(s, at);
}

int FileLayer::cut_now(Slot& s, long long at) {
    if (int rc = os::cut(s.fd, at); rc != 0) {
        s.file_end = -1;
        return failure(rc, true);
    }
    s.file_end = at;
    return 0;
}

// The written bytes from `from` on went to the system when `handed` is 0;
// the file ends after them (or where they would have begun). What the
// system says of the cut is told when the transfer itself went through.
int FileLayer::cut_after_written(Slot& s, long long from, long long size, int handed) {
    if (!s.cut_due) return handed;
    s.cut_due = false;
    const long long end = handed == 0 ? from + size : from;
    if (s.file_end == end) return handed;
    const int rc = cut_now(s, end);
    return handed != 0 ? handed : rc;
}

// The bytes go to the system at the block's place in the file; those it
// refuses are lost, as they would be on any later try.
int FileLayer::hand_over(Slot& s) {
    if (s.held != Held::written) return 0;
    s.held = Held::nothing;
    if (s.block_end == 0) return 0;
    const auto size = static_cast<long long>(s.block_end);
    s.block_end = 0;
    int rc = 0;
    if (fails(FileOp::flush, s.name_index, rc)) {
        failure(rc, true);
    } else if (rc = place(s, s.block_at); rc != 0) {
        failure(rc, true);
    } else if (rc = os::write_all(s.fd, s.block.get(), static_cast<std::size_t>(size)); rc != 0) {
        s.system_at = s.file_end = -1;
        failure(rc, true);
    } else {
        s.system_at = s.block_at + size;
        grow_end(s);
    }
    return cut_after_written(s, s.block_at, size, rc);
}

int FileLayer::fill(Slot& s, long long at, std::size_t wanted) {
    s.held = Held::read;
    s.block_at = at;
    s.block_end = s.next = 0;
    if (int rc = place(s, at); rc != 0) return failure(rc, false);
    while (s.block_end < wanted) {
        errno = 0;
        const long long got = os::read(s.fd, s.block.get() + s.block_end, block_size - s.block_end);
        if (got < 0) {
            s.system_at = -1;
            s.block_end = 0;
            return failure(errno_or(EIO), false);
        }
        if (got == 0) break;
        s.block_end += static_cast<std::size_t>(got);
        s.system_at += got;
    }
    return 0;
}

int FileLayer::write_line(int unit, std::string_view text) {
    Slot* found = find(unit);
    if (found == nullptr) return failure(EBADF, true);
    return put_line(*found, text);
}

// Almost every line follows the written bytes of the block, behind a write
// that cut the file already, with room for it in the block: such a line is
// counted and put there at once, without the registers the rest of
// put_line_anyhow needs, and a card-wide line by a copy of known length.
// The counted operations are those put_line_anyhow counts for it (its write
// alone); the tests compare the two (lines_by_reference).
int FileLayer::put_line(Slot& s, std::string_view text) {
    const std::size_t size = text.size() + line_end_.size();
    if (lines_by_reference || !s.tail_cut || s.held != Held::written || s.block_end + size > block_size) {
        return put_line_anyhow(s, text);
    }
    int code = 0;
    if (fails(FileOp::write, s.name_index, code)) return failure(code, true);
    char* into = s.block.get() + s.block_end;
    if (text.size() == card_line) {
        std::memcpy(into, text.data(), card_line);
    } else {
        text.copy(into, text.size());
    }
    put_short(into + text.size(), line_end_);
    s.block_end += size;
    s.position += static_cast<long long>(size);
    return 0;
}

int FileLayer::put_line_anyhow(Slot& s, std::string_view text) {
    int code = 0;
    if (s.held == Held::read) s.held = Held::nothing;
    if (!s.tail_cut) {
        // What stands behind the position is cut off: here for the fault
        // plan, for the system when these bytes are handed over.
        if (fails(FileOp::truncate, s.name_index, code)) return failure(code, true);
        if (cuts_where_counted) {
            if (int rc = cut_now(s, s.position); rc != 0) return rc;
        } else {
            s.cut_due = s.file_end != s.position;
        }
        s.tail_cut = true;
    }
    if (fails(FileOp::write, s.name_index, code)) return failure(code, true);
    const std::size_t size = text.size() + line_end_.size();
    // Written bytes in the block always end at the position.
    const bool joins = s.held == Held::written && s.block_end + size <= block_size;
    if (!joins) {
        if (int rc = hand_over(s); rc != 0) return rc;
        if (size > block_size) {
            // A line longer than the block goes to the system at once.
            int rc = place(s, s.position);
            if (rc == 0) {
                rc = os::write_all(s.fd, text.data(), text.size());
                if (rc == 0) rc = os::write_all(s.fd, line_end_.data(), line_end_.size());
                if (rc != 0) s.system_at = s.file_end = -1;
            }
            if (rc == 0) {
                s.system_at = s.position + static_cast<long long>(size);
                grow_end(s);
            }
            rc = cut_after_written(s, s.position, static_cast<long long>(size), rc);
            if (rc != 0) return failure(rc, true);
            s.position += static_cast<long long>(size);
            return 0;
        }
        s.held = Held::written;
        s.block_at = s.position;
        s.block_end = 0;
    }
    char* into = s.block.get() + s.block_end;
    text.copy(into, text.size());
    put_short(into + text.size(), line_end_);
    s.block_end += size;
    s.position += static_cast<long long>(size);
    return 0;
}

ReadResult FileLayer::read_line(int unit, std::string& text, int& code) {
    LineRest rest;
    return read_line(unit, text, code, rest);
}

ReadResult FileLayer::read_line(int unit, std::string& text, int& code, LineRest& rest) {
    text.clear();
    try {
        if (text.capacity() < line_kept) text.reserve(line_kept);  // once: the caller's line keeps its room
    } catch (const std::bad_alloc&) {
        rest = LineRest{};
        code = failure(ENOMEM, false);
        return ReadResult::error;
    }
    std::string_view line;
    const ReadResult got = read_line_view(unit, line, code, rest);
    text.assign(line.data(), line.size());
    return got;
}

// The line is taken from the block, refilled as often as the line needs.
// Its first `line_kept` characters are kept; of the rest only the count and
// whether a character other than a blank was among them. A "\r" just before
// the line's end (its "\n", or the end of the file) belongs to the line end.
// The kept characters are handed out where they stand in the block; only a
// line that the block's end cuts has them moved to the slot's own room first,
// before the block is refilled.
ReadResult FileLayer::read_line_view(int unit, std::string_view& line, int& code, LineRest& rest) {
    line = {};
    rest = LineRest{};
    Slot* found = find(unit);
    if (found == nullptr) {
        code = failure(EBADF, false);
        return ReadResult::error;
    }
    return take_line(*found, line, code, rest);
}

ReadResult FileLayer::take_line(Slot& s, std::string_view& line, int& code, LineRest& rest) {
    line = {};
    rest = LineRest{};
    if (fails(FileOp::read, s.name_index, code)) {
        failure(code, false);
        return ReadResult::error;
    }
    if (s.held == Held::written) {
        if (int rc = hand_over(s); rc != 0) {
            code = rc;
            return ReadResult::error;
        }
    }
    if (s.held != Held::read) {
        s.held = Held::read;
        s.block_at = s.position;
        s.block_end = s.next = 0;
    }
    const char* kept = s.kept.data();
    std::size_t kept_size = 0;
    bool in_block = false;  // the kept characters stand in the block
    bool any = false;
    bool ended = false;
    bool held_cr = false;  // the last character passed over was a "\r"
    while (!ended) {
        if (s.next == s.block_end) {
            if (in_block) {
                std::memcpy(s.kept.data(), kept, kept_size);
                kept = s.kept.data();
                in_block = false;
            }
            if (int rc = fill(s, s.block_at + static_cast<long long>(s.block_end), 1); rc != 0) {
                code = rc;
                return ReadResult::error;
            }
            if (s.block_end == 0) break;  // the end of the file
        }
        const char* from = s.block.get() + s.next;
        const char* end = s.block.get() + s.block_end;
        const char* newline = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
        const char* to = newline != nullptr ? newline : end;
        s.next = static_cast<std::size_t>((newline != nullptr ? newline + 1 : end) - s.block.get());
        ended = newline != nullptr;
        // Kept characters first.
        if (kept_size < line_kept) {
            const std::size_t take = std::min(line_kept - kept_size, static_cast<std::size_t>(to - from));
            if (!any) {
                kept = from;
                in_block = true;
            } else {
                std::memcpy(s.kept.data() + kept_size, from, take);
            }
            kept_size += take;
            from += take;
        }
        any = true;
        if (from == to) continue;
        // The rest: a "\r" at the end of a piece waits to see what follows.
        if (held_cr) {
            ++rest.length;
            rest.nonblank = true;
            held_cr = false;
        }
        if (to[-1] == '\r') {
            held_cr = true;
            --to;
        }
        rest.length += static_cast<std::uint64_t>(to - from);
        if (!rest.nonblank) rest.nonblank = first_nonblank(from, to) != to;
    }
    s.position = s.block_at + static_cast<long long>(s.next);
    s.tail_cut = false;
    if (!any) return ReadResult::end;
    if (rest.length == 0 && !held_cr && kept_size > 0 && kept[kept_size - 1] == '\r') --kept_size;
    line = std::string_view(kept, kept_size);
    return ReadResult::ok;
}

int FileLayer::end_and_rewind(int unit) {
    Slot* found = find(unit);
    if (found == nullptr) return failure(EBADF, true);
    Slot& s = *found;
    if (int rc = hand_over(s); rc != 0) return rc;
    s.held = Held::nothing;
    if (int rc = cut(s, s.position); rc != 0) return rc;
    s.position = 0;
    s.tail_cut = false;
    if (int rc = place(s, 0); rc != 0) return failure(rc, false);
    return 0;
}

void FileLayer::put_record(Slot& s, char* into, std::string_view text, std::string_view tail) const {
    const auto length = static_cast<std::size_t>(s.record_length) - tail.size();
    // Card-wide columns (every body line the library takes) with the width
    // a constant, so that the copy is one of known length.
    if (length == card_line) {
        copy_padded(into, text, card_line);
    } else {
        copy_padded(into, text, length);
    }
    put_short(into + length, tail);
    put_short(into + s.record_length, line_end_);
}

int FileLayer::write_record(int unit, long record, std::string_view text) {
    Slot* found = find(unit);
    if (found == nullptr) return failure(EBADF, true);
    return put_record_at(*found, record, text, {});
}

// A record written while its place is among the written bytes of the block
// replaces them there; one that follows them joins them; any other hands
// the block over first.
int FileLayer::put_record_at(Slot& s, long record, std::string_view text, std::string_view tail) {
    if (record < 1) return failure(EINVAL, true);
    int code = 0;
    if (fails(FileOp::write, s.name_index, code)) return failure(code, true);
    const long long at = (static_cast<long long>(record) - 1) * static_cast<long long>(s.record_size);
    if (s.held == Held::read) s.held = Held::nothing;
    const long long written_end = s.block_at + static_cast<long long>(s.block_end);
    const bool in_block = s.held == Held::written && at >= s.block_at &&
                          at + static_cast<long long>(s.record_size) <= written_end;
    if (in_block) {
        put_record(s, s.block.get() + (at - s.block_at), text, tail);
    } else {
        if (!(s.held == Held::written && at == written_end && s.block_end + s.record_size <= block_size)) {
            if (int rc = hand_over(s); rc != 0) return rc;
            s.held = Held::written;
            s.block_at = at;
            s.block_end = 0;
        }
        put_record(s, s.block.get() + s.block_end, text, tail);
        s.block_end += s.record_size;
    }
    s.position = at + static_cast<long long>(s.record_size);
    return 0;
}

int FileLayer::read_record(int unit, long record, std::string& text) {
    text.clear();
    Slot* found = find(unit);
    if (found == nullptr) return failure(EBADF, false);
    Slot& s = *found;
    if (record < 1) return failure(EINVAL, false);
    try {
        text.reserve(static_cast<std::size_t>(s.record_length));  // once: the caller's record keeps its room
    } catch (const std::bad_alloc&) {
        return failure(ENOMEM, false);
    }
    std::string_view got;
    const int rc = take_record(s, record, got);
    text.assign(got.data(), got.size());
    return rc;
}

int FileLayer::take_record(Slot& s, long record, std::string_view& text) {
    text = {};
    if (record < 1) return failure(EINVAL, false);
    int code = 0;
    if (fails(FileOp::read, s.name_index, code)) return failure(code, false);
    if (int rc = hand_over(s); rc != 0) return rc;
    const long long at = (static_cast<long long>(record) - 1) * static_cast<long long>(s.record_size);
    const long long size = static_cast<long long>(s.record_size);
    const bool in_block =
        s.held == Held::read && at >= s.block_at && at + size <= s.block_at + static_cast<long long>(s.block_end);
    if (!in_block) {
        if (int rc = fill(s, at, s.record_size); rc != 0) return rc;
        // A record past the end of the file, or cut short by it.
        if (s.block_end < s.record_size) return failure(EIO, false);
    }
    text = std::string_view(s.block.get() + (at - s.block_at), static_cast<std::size_t>(s.record_length));
    s.position = at + size;
    return 0;
}

// The loops of the two copies are those of read_line_view and write_record,
// or read_record and write_line, called in turn, without finding the units
// again and without a copy of the line or record between them: the same
// operations, counted in the same order.
int FileLayer::copy_lines_to_records(int from, int to, long first, std::string_view tail, CopyEnd& end) {
    end = CopyEnd{};
    Slot* in = find(from);
    Slot* out = find(to);
    if (in == nullptr || out == nullptr || in == out || tail.size() > static_cast<std::size_t>(out->record_length)) {
        end.reading = in == nullptr;
        return failure(in == nullptr || out == nullptr ? EBADF : EINVAL, !end.reading);
    }
    for (long record = first;; ++record) {
        std::string_view line;
        int code = 0;
        // Almost every line stands whole in the block read, within the kept
        // characters, and its record follows the written bytes of the block
        // written, with room for it there: such a line goes straight from
        // the one block to the other, its read and write counted as
        // take_line and put_record_at count them. Any other takes them.
        const std::size_t size = whole_line_at(*in, line);
        const long long at = (static_cast<long long>(record) - 1) * static_cast<long long>(out->record_size);
        const bool follows = out->held == Held::written && at == out->block_at + static_cast<long long>(out->block_end) &&
                             out->block_end + out->record_size <= block_size;
        if (size == 0 || record < 1 || !follows) {
            LineRest rest;
            const ReadResult got = take_line(*in, line, code, rest);
            if (got == ReadResult::end) return 0;
            if (got == ReadResult::error) {
                end.reading = true;
                return code;
            }
            if (int rc = put_record_at(*out, record, line, tail); rc != 0) return rc;
            ++end.copied;
            continue;
        }
        if (fails(FileOp::read, in->name_index, code)) {
            end.reading = true;
            return failure(code, false);
        }
        in->next += size;
        in->position = in->block_at + static_cast<long long>(in->next);
        in->tail_cut = false;
        if (fails(FileOp::write, out->name_index, code)) return failure(code, true);
        put_record(*out, out->block.get() + out->block_end, line, tail);
        out->block_end += out->record_size;
        out->position = at + static_cast<long long>(out->record_size);
        ++end.copied;
    }
}

// The next line of a slot being read when it stands whole in the block and
// is no longer than the kept characters: the line, and how many bytes it
// takes with its end; 0 for any other line, which take_line takes.
std::size_t FileLayer::whole_line_at(const Slot& s, std::string_view& line) {
    if (s.held != Held::read) return 0;
    const char* from = s.block.get() + s.next;
    const std::size_t look = std::min(s.block_end - s.next, line_kept + 1);
    const auto* newline = static_cast<const char*>(std::memchr(from, '\n', look));
    if (newline == nullptr) return 0;
    auto size = static_cast<std::size_t>(newline - from);
    const std::size_t taken = size + 1;
    // A "\r" before the "\n" belongs to the line end.
    if (size > 0 && from[size - 1] == '\r') --size;
    line = std::string_view(from, size);
    return taken;
}

int FileLayer::copy_records_to_lines(int from, long first, long last, int to, CopyEnd& end) {
    end = CopyEnd{};
    Slot* in = find(from);
    Slot* out = find(to);
    if (in == nullptr || out == nullptr || in == out) {
        end.reading = in == nullptr;
        return failure(in == nullptr || out == nullptr ? EBADF : EINVAL, !end.reading);
    }
    for (long record = first; record <= last; ++record) {
        std::string_view text;
        if (int rc = take_record(*in, record, text); rc != 0) {
            end.reading = true;
            return rc;
        }
        if (int rc = put_line(*out, text); rc != 0) return rc;
        ++end.copied;
    }
    return 0;
}

int FileLayer::flush(int unit) {
    Slot* found = find(unit);
    if (found == nullptr) return 0;
    return hand_over(*found);
}

}  // namespace karvex
