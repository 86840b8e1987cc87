// The slot of each unit is in one of these states; `held` tells them apart
// while the unit is open.
//
//   state        open  held     the block, block[0, block_end)               rules
//   closed       no    nothing  kept for the unit's next open (none before    fd -1; block_end and next 0
//                               the first)
//   idle         yes   nothing  nothing of the file                          block_end and next 0
//   read ahead   yes   read     the file's bytes from block_at on; `next`    next <= block_end
//                               the first not yet handed out
//   written      yes   written  bytes written from block_at on, not yet      block_end > 0, next 0; on a
//                               handed to the system                          sequential file they end at
//                                                                             `position`
//
//   from         to           by
//   closed       idle         open (the unit's block made at its first open)
//   idle         read ahead   a read; the block filled from the position (a line) or the record's place
//   read ahead   read ahead   a read: from the block, refilled where it runs out or the record is elsewhere
//   idle         written      a write; the block starts at the position or the record's place
//   read ahead   written      a write: the bytes read ahead are dropped (the state passes through idle)
//   written      written      a write that joins the bytes (follows them, or a record among them); any
//                             other hands them over first
//   written      idle         flush: the bytes to the system (also before a read, a rewind or a close)
//   any open     closed       close: a file kept is flushed first, one removed is not
//
// In every state: fd >= 0 exactly while open; next <= block_end <= block_size;
// position >= 0; system_at and file_end are -1 where they are not known, else
// where the system's offset stands and how long the file is; a direct file's
// records are record_length > 0 characters and the line end; tail_cut and
// cut_due only on a sequential file. check_slot asserts these rules in debug
// builds at each unit's operations.
#include "io/file_layer.hpp"

#include "io/name_case.hpp"
#include "text/fixed.hpp"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

namespace karvex {

namespace {

// The block of every open file: read ahead, or written and not yet handed
// over.
constexpr std::size_t block_size = 1 << 15;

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

FileLayer::FileLayer(std::string_view line_end, SystemCalls& system) : line_end_(line_end), system_(system) {}

FileLayer::~FileLayer() {
    for (Slot& s : slots_) {
        if (!s.open) continue;
        flush(s);
        system_.close(s.fd);
    }
}

bool FileLayer::exists(const std::string& name) const { return system_.exists(name); }

bool FileLayer::is_link(const std::string& name) const { return system_.is_link(name); }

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
    if (!is_unit(unit)) return nullptr;
    const Slot& s = slots_[static_cast<std::size_t>(unit)];
    if (!s.open) return nullptr;
    check_slot(s);
    return &s;
}

FileLayer::Slot* FileLayer::find(int unit) {
    return const_cast<Slot*>(static_cast<const FileLayer&>(*this).find(unit));
}

void FileLayer::check_slot(const Slot& s) const {
#ifndef NDEBUG
    assert(s.open == (s.fd >= 0));
    assert(s.next <= s.block_end && s.block_end <= block_size);
    assert(s.position >= 0 && s.system_at >= -1 && s.file_end >= -1);
    assert(s.held != Held::nothing || (s.block_end == 0 && s.next == 0));
    assert(s.held != Held::written || (s.block_end > 0 && s.next == 0));
    assert(s.held != Held::written || s.org == Organisation::direct ||
           s.block_at + static_cast<long long>(s.block_end) == s.position);
    assert(s.org == Organisation::sequential ||
           (s.record_length > 0 && s.record_size == static_cast<std::size_t>(s.record_length) + line_end_.size()));
    assert(s.org == Organisation::sequential || (!s.tail_cut && !s.cut_due));
    assert(s.open || s.held == Held::nothing);
#else
    (void)s;
#endif
}

bool FileLayer::is_open(int unit) const { return find(unit) != nullptr; }

int FileLayer::open(int unit, const std::string& name, OpenStatus status, Organisation org, int record_length,
                    Access access) {
    try {
        if (!is_unit(unit)) return failure(EBADF, false);
        if (is_open(unit)) return failure(EBUSY, false);
        // The unit's slot keeps its block from one open to the next.
        return open_slot(slots_[static_cast<std::size_t>(unit)], name, status, org, record_length, access);
    } catch (const std::bad_alloc&) {
        return failure(ENOMEM, false);
    }
}

int FileLayer::open_slot(Slot& s, const std::string& name, OpenStatus status, Organisation org, int record_length,
                         Access access) {
    const std::size_t record_size = static_cast<std::size_t>(std::max(record_length, 0)) + line_end_.size();
    if (org == Organisation::direct && (record_length <= 0 || record_size > block_size)) {
        return failure(EINVAL, false);
    }
    if (!s.block) {
        s.block.reset(new (std::nothrow) char[block_size]);
        if (!s.block) return failure(ENOMEM, false);
    }
    s.name.reserve(name.size());  // may throw: before anything is open
    int fd = -1;
    long long size = -1;
    if (int rc = system_.open(name, status, access, fd, size); rc != 0) return failure(rc, false);
    s.open = true;
    s.fd = fd;
    s.name = name;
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
    check_slot(s);
    return 0;
}

int FileLayer::close(int unit, Disposition disposition) {
    Slot* found = find(unit);
    if (found == nullptr) return 0;
    Slot& s = *found;
    int result = 0;
    bool writing = false;
    if (disposition == Disposition::keep) {
        result = flush(s);
        writing = result != 0;
    }
    s.open = false;
    s.held = Held::nothing;
    s.block_end = s.next = 0;
    s.cut_due = false;
    if (int rc = system_.close(s.fd); rc != 0 && result == 0) result = rc;
    s.fd = -1;
    if (disposition == Disposition::remove) {
        if (int rc = system_.remove(s.name); rc != 0 && result == 0) result = rc;
    }
    return result == 0 ? 0 : failure(result, writing);
}

int FileLayer::remove(const std::string& name) {
    const int rc = system_.remove(name);
    return rc == 0 ? 0 : failure(rc, false);
}

int FileLayer::rename(const std::string& from, const std::string& to) {
    const int rc = system_.rename(from, to);
    return rc == 0 ? 0 : failure(rc, false);
}

int FileLayer::seek(Slot& s, long long at) {
    if (s.system_at == at) return 0;
    s.system_at = -1;
    if (int rc = system_.seek(s.fd, at); rc != 0) return rc;
    s.system_at = at;
    return 0;
}

// Truncates are handed to the system only when they change the file: on some file systems
// (ext4 among them) a truncate, even one that changes nothing, and any
// truncate to no bytes at all, makes the next close write the file's data to
// disk at once and wait for its blocks, which costs a run more than all its
// writes. So a file known to end at `at` already is left as it is, and the
// cut a write makes of what stood behind it waits until the written bytes are
// handed over (truncate_after_written).
int FileLayer::truncate(Slot& s, long long at) {
    if (s.file_end == at) return 0;
    return truncate_now(s, at);
}

int FileLayer::truncate_now(Slot& s, long long at) {
    if (int rc = system_.truncate(s.fd, at); rc != 0) {
        s.file_end = -1;
        return failure(rc, true);
    }
    s.file_end = at;
    return 0;
}

// The written bytes from `from` on went to the system when `handed` is 0;
// the file ends after them (or where they would have begun). What the
// system says of the cut is told when the transfer itself went through.
int FileLayer::truncate_after_written(Slot& s, long long from, long long size, int handed) {
    if (!s.cut_due) return handed;
    s.cut_due = false;
    const long long end = handed == 0 ? from + size : from;
    if (s.file_end == end) return handed;
    const int rc = truncate_now(s, end);
    return handed != 0 ? handed : rc;
}

// The bytes go to the system at the block's place in the file; those it
// refuses are lost, as they would be on any later try.
int FileLayer::flush(Slot& s) {
    if (s.held != Held::written) return 0;
    s.held = Held::nothing;
    if (s.block_end == 0) return 0;
    const auto size = static_cast<long long>(s.block_end);
    s.block_end = 0;
    int rc = seek(s, s.block_at);
    if (rc != 0) {
        failure(rc, true);
    } else if (rc = system_.write(s.fd, s.block.get(), static_cast<std::size_t>(size)); rc != 0) {
        s.system_at = s.file_end = -1;
        failure(rc, true);
    } else {
        s.system_at = s.block_at + size;
        grow_end(s);
    }
    return truncate_after_written(s, s.block_at, size, rc);
}

int FileLayer::fill(Slot& s, long long at, std::size_t wanted) {
    s.held = Held::read;
    s.block_at = at;
    s.block_end = s.next = 0;
    if (int rc = seek(s, at); rc != 0) return failure(rc, false);
    while (s.block_end < wanted) {
        std::size_t got = 0;
        if (int rc = system_.read(s.fd, s.block.get() + s.block_end, block_size - s.block_end, got); rc != 0) {
            s.system_at = -1;
            s.block_end = 0;
            return failure(rc, false);
        }
        if (got == 0) break;
        s.block_end += got;
        s.system_at += static_cast<long long>(got);
    }
    return 0;
}

int FileLayer::write_line(int unit, std::string_view text) {
    Slot* found = find(unit);
    if (found == nullptr) return failure(EBADF, true);
    return write_line(*found, text);
}

// What stands behind the position is cut off, then the line joins the
// written bytes of the block (a line longer than the block goes to the
// system at once).
int FileLayer::write_line(Slot& s, std::string_view text) {
    drop_read_ahead(s);
    if (!s.tail_cut) {
        // What stands behind the position is cut off when these bytes are
        // handed over.
        s.cut_due = s.file_end != s.position;
        s.tail_cut = true;
    }
    const std::size_t size = text.size() + line_end_.size();
    // Written bytes in the block always end at the position.
    const bool joins = s.held == Held::written && s.block_end + size <= block_size;
    if (!joins) {
        if (int rc = flush(s); rc != 0) return rc;
        if (size > block_size) {
            // A line longer than the block goes to the system at once.
            int rc = seek(s, s.position);
            if (rc == 0) {
                rc = system_.write(s.fd, text.data(), text.size());
                if (rc == 0) rc = system_.write(s.fd, line_end_.data(), line_end_.size());
                if (rc != 0) s.system_at = s.file_end = -1;
            }
            if (rc == 0) {
                s.system_at = s.position + static_cast<long long>(size);
                grow_end(s);
            }
            rc = truncate_after_written(s, s.position, static_cast<long long>(size), rc);
            if (rc != 0) return failure(rc, true);
            s.position += static_cast<long long>(size);
            return 0;
        }
        s.held = Held::written;
        s.block_at = s.position;
        s.block_end = 0;
    }
    char* into = s.block.get() + s.block_end;
    // A card-wide line (a body line, a message line) by a copy of known length.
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
    Slot* found = find(unit);
    if (found == nullptr) {
        line = {};
        rest = LineRest{};
        code = failure(EBADF, false);
        return ReadResult::error;
    }
    return read_line(*found, line, code, rest);
}

ReadResult FileLayer::read_line(Slot& s, std::string_view& line, int& code, LineRest& rest) {
    line = {};
    rest = LineRest{};
    if (s.held == Held::written) {
        if (int rc = flush(s); rc != 0) {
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
    if (kept_size > 0 && kept[kept_size - 1] == '\r' && rest.length == 0 && !held_cr) --kept_size;
    line = std::string_view(kept, kept_size);
    return ReadResult::ok;
}

int FileLayer::end_and_rewind(int unit) {
    Slot* found = find(unit);
    if (found == nullptr) return failure(EBADF, true);
    Slot& s = *found;
    if (int rc = flush(s); rc != 0) return rc;
    s.held = Held::nothing;
    s.block_end = s.next = 0;
    if (int rc = truncate(s, s.position); rc != 0) return rc;
    s.position = 0;
    s.tail_cut = false;
    if (int rc = seek(s, 0); rc != 0) return failure(rc, false);
    return 0;
}

inline void FileLayer::put_record(Slot& s, char* into, std::string_view text, std::string_view tail) const {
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

int FileLayer::write_record(int unit, long record, std::string_view text, std::string_view tail) {
    Slot* found = find(unit);
    if (found == nullptr) return failure(EBADF, true);
    if (tail.size() > static_cast<std::size_t>(found->record_length)) return failure(EINVAL, true);
    return write_record(*found, record, text, tail);
}

// A record written while its place is among the written bytes of the block
// replaces them there; one that follows them joins them; any other hands
// the block over first.
int FileLayer::write_record(Slot& s, long record, std::string_view text, std::string_view tail) {
    if (record < 1) return failure(EINVAL, true);
    const auto size = static_cast<long long>(s.record_size);
    const long long at = (static_cast<long long>(record) - 1) * size;
    drop_read_ahead(s);
    const long long written_end = s.block_at + static_cast<long long>(s.block_end);
    char* into = nullptr;
    if (s.held == Held::written && at >= s.block_at && at + size <= written_end) {
        into = s.block.get() + (at - s.block_at);
    } else {
        if (!(s.held == Held::written && at == written_end && s.block_end + s.record_size <= block_size)) {
            if (int rc = flush(s); rc != 0) return rc;
            s.held = Held::written;
            s.block_at = at;
            s.block_end = 0;
        }
        into = s.block.get() + s.block_end;
        s.block_end += s.record_size;
    }
    put_record(s, into, text, tail);
    s.position = at + size;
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
    const int rc = read_record(s, record, got);
    text.assign(got.data(), got.size());
    return rc;
}

int FileLayer::read_record_view(int unit, long record, std::string_view& text) {
    text = {};
    Slot* found = find(unit);
    if (found == nullptr) return failure(EBADF, false);
    return read_record(*found, record, text);
}

int FileLayer::read_record(Slot& s, long record, std::string_view& text) {
    text = {};
    if (record < 1) return failure(EINVAL, false);
    if (int rc = flush(s); rc != 0) return rc;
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

int FileLayer::flush(int unit) {
    Slot* found = find(unit);
    if (found == nullptr) return 0;
    return flush(*found);
}

}  // namespace karvex
