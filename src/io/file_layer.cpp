#include "io/file_layer.hpp"

#include "io/name_case.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace karvex {

namespace {

// The stdio buffer of every file, and the block that lines are read in.
constexpr std::size_t io_buffer_size = 1 << 15;
constexpr std::size_t read_ahead_size = 1 << 15;
// Pending records of a direct file are handed to the stream at this size.
constexpr std::size_t pending_limit = 1 << 15;

int errno_or(int fallback) { return errno != 0 ? errno : fallback; }

// The run uses each stream from one thread only.
std::size_t write_bytes(const void* data, std::size_t size, std::FILE* f) {
#if defined(__GLIBC__)
    return fwrite_unlocked(data, 1, size, f);
#else
    return std::fwrite(data, 1, size, f);
#endif
}

int cut_file(std::FILE* f, long long length) {
#ifdef _WIN32
    return _chsize_s(_fileno(f), length) == 0 ? 0 : errno_or(EIO);
#else
    return ftruncate(fileno(f), static_cast<off_t>(length)) == 0 ? 0 : errno_or(EIO);
#endif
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
    }
    return "?";
}

FileLayer::FileLayer(std::string_view line_end) : line_end_(line_end) {}

FileLayer::~FileLayer() {
    for (auto& [unit, f] : units_) {
        if (f.file == nullptr) continue;
        write_pending(f);
        std::fclose(f.file);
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

bool FileLayer::exists(const std::string& name) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(name), ec);
}

std::string FileLayer::resolve_case(const std::string& name) const {
    if (exists(name)) return name;
    std::string match = find_unique_case_match(".", name);
    return match.empty() ? name : std::filesystem::path(match).filename().string();
}

int FileLayer::open(int unit, const std::string& name, OpenStatus status, Organisation org,
                    int record_length) {
    int code = 0;
    const int index = name_index(name);
    if (fails(FileOp::open, index, code)) return code;
    if (is_open(unit)) return EBUSY;
    bool present = exists(name);
    const char* mode = nullptr;
    switch (status) {
        case OpenStatus::old_file:
            if (!present) return ENOENT;
            mode = "r+b";
            break;
        case OpenStatus::new_file:
            if (present) return EEXIST;
            mode = "w+b";
            break;
        case OpenStatus::unknown:
            mode = present ? "r+b" : "w+b";
            break;
    }
    errno = 0;
    std::FILE* f = std::fopen(name.c_str(), mode);
    if (f == nullptr && present && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A file that may only be read (the source, say) is still opened.
        errno = 0;
        f = std::fopen(name.c_str(), "rb");
    }
    if (f == nullptr) return errno_or(EIO);
    Open entry;
    entry.file = f;
    entry.name = name;
    entry.name_index = index;
    entry.org = org;
    entry.record_length = record_length;
    entry.buffer.reset(new char[io_buffer_size]);
    std::setvbuf(f, entry.buffer.get(), _IOFBF, io_buffer_size);
    found_ = nullptr;
    if (auto old = units_.find(unit); old != units_.end() && ahead_owner_ == &old->second) ahead_owner_ = nullptr;
    // setvbuf was given the buffer before the move; the storage moves with
    // its owner, so the pointer stays valid.
    units_.insert_or_assign(unit, std::move(entry));
    return 0;
}

bool FileLayer::is_open(int unit) const {
    auto it = units_.find(unit);
    return it != units_.end() && it->second.file != nullptr;
}

int FileLayer::close(int unit, Disposition disposition) {
    auto it = units_.find(unit);
    if (it == units_.end() || it->second.file == nullptr) return 0;
    found_ = nullptr;
    if (ahead_owner_ == &it->second) ahead_owner_ = nullptr;
    Open f = std::move(it->second);
    units_.erase(it);
    int code = 0;
    int result = write_pending(f);
    if (fails(FileOp::close, f.name_index, code)) {
        std::fclose(f.file);
        result = code;
    } else if (std::fclose(f.file) != 0 && result == 0) {
        result = errno_or(EIO);
    }
    if (disposition == Disposition::remove) {
        if (fails(FileOp::remove, f.name_index, code)) return code;
        if (std::remove(f.name.c_str()) != 0 && result == 0) result = errno_or(EIO);
    }
    return result;
}

// A direct file's stream is moved only when a transfer needs it.
int FileLayer::seek_to(Open& f, long long position) {
    int code = 0;
    if (fails(FileOp::seek, f.name_index, code)) return code;
    if (f.org == Organisation::direct) {
        f.position = position;
        return 0;
    }
    if (std::fseek(f.file, static_cast<long>(position), SEEK_SET) != 0) return errno_or(EIO);
    f.position = position;
    f.ahead_begin = f.ahead_end = 0;
    return 0;
}

int FileLayer::place_stream(Open& f, long long at, bool writing) {
    // The stream is moved between a write and a read as well.
    if (f.stream_at != at || f.stream_writing != writing) {
        f.stream_at = -1;
        if (std::fseek(f.file, static_cast<long>(at), SEEK_SET) != 0) return errno_or(EIO);
    }
    f.stream_at = at;
    f.stream_writing = writing;
    return 0;
}

int FileLayer::write_pending(Open& f) {
    if (f.pending.empty()) return 0;
    errno = 0;
    if (int rc = place_stream(f, f.pending_at, true); rc != 0) return rc;
    const std::size_t size = f.pending.size();
    const bool written = write_bytes(f.pending.data(), size, f.file) == size;
    f.pending.clear();
    if (!written) {
        f.stream_at = -1;
        return errno_or(EIO);
    }
    f.stream_at += static_cast<long long>(size);
    return 0;
}

// Not an operation of the run: the stream only goes back to where the run
// believes it is.
void FileLayer::drop_read_ahead(Open& f) {
    if (f.ahead_begin == f.ahead_end) return;
    f.ahead_begin = f.ahead_end = 0;
    std::fseek(f.file, static_cast<long>(f.position), SEEK_SET);
}

int FileLayer::write_line(int unit, std::string_view text) {
    Open* open_file = find(unit);
    if (open_file == nullptr) return EBADF;
    Open& f = *open_file;
    drop_read_ahead(f);
    int code = 0;
    if (!f.tail_cut) {
        std::fflush(f.file);
        if (fails(FileOp::truncate, f.name_index, code)) return code;
        if (int rc = cut_file(f.file, f.position); rc != 0) return rc;
        if (int rc = seek_to(f, f.position); rc != 0) return rc;
        f.tail_cut = true;
    } else if (!f.last_was_write) {
        if (int rc = seek_to(f, f.position); rc != 0) return rc;
    }
    if (fails(FileOp::write, f.name_index, code)) return code;
    f.last_was_write = true;
    errno = 0;
    // A line of ordinary length goes to the stream in one piece with its end.
    char joined[256];
    if (text.size() + line_end_.size() <= sizeof joined) {
        text.copy(joined, text.size());
        line_end_.copy(joined + text.size(), line_end_.size());
        const std::size_t size = text.size() + line_end_.size();
        if (write_bytes(joined, size, f.file) != size) return errno_or(EIO);
    } else if (write_bytes(text.data(), text.size(), f.file) != text.size() ||
               write_bytes(line_end_.data(), line_end_.size(), f.file) != line_end_.size()) {
        return errno_or(EIO);
    }
    f.position += static_cast<long long>(text.size() + line_end_.size());
    return 0;
}

ReadResult FileLayer::read_line(int unit, std::string& text, int& code) {
    text.clear();
    Open* open_file = find(unit);
    if (open_file == nullptr) {
        code = EBADF;
        return ReadResult::error;
    }
    Open& f = *open_file;
    if (fails(FileOp::read, f.name_index, code)) return ReadResult::error;
    if (f.last_was_write) {
        if (int rc = seek_to(f, f.position); rc != 0) {
            code = rc;
            return ReadResult::error;
        }
        f.last_was_write = false;
    }
    // The line is taken from the block read ahead, refilled as often as
    // the line needs; a NUL inside the line is kept like any character.
    if (!ahead_) ahead_.reset(new char[read_ahead_size]);
    if (ahead_owner_ != &f) {
        if (ahead_owner_ != nullptr) drop_read_ahead(*ahead_owner_);
        ahead_owner_ = &f;
    }
    bool any = false;
    errno = 0;
    // Most lines stand whole in the block.
    if (f.ahead_begin != f.ahead_end) {
        const char* from = ahead_.get() + f.ahead_begin;
        const std::size_t left = f.ahead_end - f.ahead_begin;
        if (const void* found = std::memchr(from, '\n', left); found != nullptr) {
            const auto take = static_cast<std::size_t>(static_cast<const char*>(found) - from) + 1;
            f.ahead_begin += take;
            f.position += static_cast<long long>(take);
            std::size_t length = take - 1;
            if (length > 0 && from[length - 1] == '\r') --length;
            text.assign(from, length);
            return ReadResult::ok;
        }
    }
    for (;;) {
        if (f.ahead_begin == f.ahead_end) {
            const std::size_t got = std::fread(ahead_.get(), 1, read_ahead_size, f.file);
            f.ahead_begin = 0;
            f.ahead_end = got;
            if (got == 0) break;
        }
        any = true;
        const char* from = ahead_.get() + f.ahead_begin;
        const std::size_t left = f.ahead_end - f.ahead_begin;
        const void* found = std::memchr(from, '\n', left);
        const std::size_t take =
            found == nullptr ? left : static_cast<std::size_t>(static_cast<const char*>(found) - from) + 1;
        text.append(from, take);
        f.ahead_begin += take;
        if (found != nullptr) break;
    }
    if (!any) {
        if (std::ferror(f.file)) {
            code = errno_or(EIO);
            std::clearerr(f.file);
            return ReadResult::error;
        }
        return ReadResult::end;
    }
    f.position += static_cast<long long>(text.size());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return ReadResult::ok;
}

int FileLayer::end_and_rewind(int unit) {
    Open* open_file = find(unit);
    if (open_file == nullptr) return EBADF;
    Open& f = *open_file;
    drop_read_ahead(f);
    int code = 0;
    if (std::fflush(f.file) != 0) return errno_or(EIO);
    if (fails(FileOp::truncate, f.name_index, code)) return code;
    if (int rc = cut_file(f.file, f.position); rc != 0) return rc;
    if (int rc = seek_to(f, 0); rc != 0) return rc;
    f.tail_cut = true;
    f.last_was_write = false;
    return 0;
}

// The last unit found is remembered: a run works on one file for many
// operations in a row. Opening and closing forget it.
FileLayer::Open* FileLayer::find(int unit) {
    if (found_ != nullptr && found_unit_ == unit) return found_;
    auto it = units_.find(unit);
    if (it == units_.end() || it->second.file == nullptr) return nullptr;
    found_unit_ = unit;
    found_ = &it->second;
    return found_;
}

long long FileLayer::record_size(const Open& f) const {
    return f.record_length + static_cast<long long>(line_end_.size());
}

// Positions the file at the start of a record; a seek is made only when the
// file is elsewhere or the direction of transfer changes.
int FileLayer::seek_to_record(Open& f, long record, bool for_write, long long& at) {
    if (record < 1) return EINVAL;
    at = (static_cast<long long>(record) - 1) * record_size(f);
    if (at != f.position || f.last_was_write != for_write) return seek_to(f, at);
    return 0;
}

int FileLayer::write_record(int unit, long record, std::string_view text) {
    Open* open_file = find(unit);
    if (open_file == nullptr) return EBADF;
    Open& f = *open_file;
    drop_read_ahead(f);
    long long at = 0;
    if (int rc = seek_to_record(f, record, true, at); rc != 0) return rc;
    int code = 0;
    if (fails(FileOp::write, f.name_index, code)) return code;
    f.last_was_write = true;
    // The record is the text cut or blank-filled to the record length, then
    // the line end, put among the pending records.
    const std::string_view part = text.substr(0, static_cast<std::size_t>(f.record_length));
    const auto size = static_cast<std::size_t>(record_size(f));
    const long long pending_end = f.pending_at + static_cast<long long>(f.pending.size());
    if (!f.pending.empty() && at >= f.pending_at && at + static_cast<long long>(size) <= pending_end) {
        char* into = &f.pending[static_cast<std::size_t>(at - f.pending_at)];  // written again
        part.copy(into, part.size());
        std::fill(into + part.size(), into + f.record_length, ' ');
        line_end_.copy(into + f.record_length, line_end_.size());
    } else {
        if (f.pending.empty() || at != pending_end) {
            if (int rc = write_pending(f); rc != 0) return rc;
            f.pending_at = at;
            f.pending.reserve(pending_limit + size);
        }
        f.pending.append(part);
        if (part.size() < static_cast<std::size_t>(f.record_length)) {
            f.pending.append(static_cast<std::size_t>(f.record_length) - part.size(), ' ');
        }
        f.pending.append(line_end_);
    }
    f.position = at + record_size(f);
    if (f.pending.size() >= pending_limit) return write_pending(f);
    return 0;
}

int FileLayer::read_record(int unit, long record, std::string& text) {
    text.clear();
    Open* open_file = find(unit);
    if (open_file == nullptr) return EBADF;
    Open& f = *open_file;
    drop_read_ahead(f);
    long long at = 0;
    if (int rc = seek_to_record(f, record, false, at); rc != 0) return rc;
    const long long size = record_size(f);
    int code = 0;
    if (fails(FileOp::read, f.name_index, code)) return code;
    f.last_was_write = false;
    if (int rc = write_pending(f); rc != 0) return rc;
    if (int rc = place_stream(f, at, false); rc != 0) return rc;
    text.resize(static_cast<std::size_t>(size));
    errno = 0;
    std::size_t got = std::fread(&text[0], 1, text.size(), f.file);
    f.stream_at += static_cast<long long>(got);
    if (got != text.size()) {
        text.clear();
        f.stream_at = -1;
        int rc = std::ferror(f.file) ? errno_or(EIO) : EIO;
        std::clearerr(f.file);
        // The position is no longer known; seek again next time.
        f.position = -1;
        return rc;
    }
    f.position = at + size;
    text.resize(static_cast<std::size_t>(f.record_length));
    return 0;
}

int FileLayer::flush(int unit) {
    Open* open_file = find(unit);
    if (open_file == nullptr) return 0;
    Open& f = *open_file;
    drop_read_ahead(f);
    int code = 0;
    if (fails(FileOp::flush, f.name_index, code)) return code;
    errno = 0;
    if (int rc = write_pending(f); rc != 0) return rc;
    if (std::fflush(f.file) != 0) return errno_or(EIO);
    return 0;
}

}  // namespace karvex
