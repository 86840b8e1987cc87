// The file layer: every open, read, write, seek, truncate, close and remove
// of a run goes through it. Files are addressed by unit number, as the run
// knows them. Sequential text files and direct-access files of fixed-length
// records are real files on disk. Every call to the system goes through the
// SystemCalls the layer is given: a test hands it a wrapper that makes a
// chosen call fail (tests/support/faulty_system_calls.hpp).
//
// Each open file has one block of its own, kept from one open of its unit to
// the next: it holds either bytes read ahead of the file's position or bytes
// written and not yet handed to the system. The system sees a write when the
// block is handed over: when it is full, when the file is read, flushed,
// rewound or closed. A refusal then is a failed write, whichever call met it:
// last_failure_was_write() tells a caller of a read or a close which it was.
//
// Links: a file the run writes is never opened through a symbolic link. An
// open that creates ("NEW") fails when anything stands under the name, a link
// included; any other open for writing, and a read-only open of a file that
// the run will remove, refuse a link under the name (ELOOP). Only an open
// with Access::read_via_link follows one: the run's source may be kept
// elsewhere, and a tool that only reads a source opens it so too
// (OpenStatus::old_file, Organisation::sequential, Access::read_via_link,
// then read_line with a LineRest to learn what stood past column 80, as
// karvex-lint does). On Windows "NEW" is an exclusive create (_O_EXCL); a
// link is refused where the standard library reports it (std::filesystem),
// which the MinGW run-time does not do.
//
// Memory: the layer never throws. The blocks and the bookkeeping of a unit
// are made at its first open and kept, so that a run allocates nothing once
// its files are open; an allocation that fails at an open is the open's
// failure, ENOMEM.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/system_calls.hpp"

namespace karvex {

enum class Organisation { sequential, direct };
enum class Disposition { keep, remove };                 // "KEEP", "DELETE"

enum class ReadResult { ok, end, error };

// The line reader keeps the first `line_kept` characters of a line, the 80
// columns of a card. The rest of the line is passed over in the file's block
// without being kept, so no line, however long, makes a run grow; what it
// held is told in a LineRest. The line end ("\n", or "\r\n") is no part of
// the line; a NUL is a character like any other.
inline constexpr std::size_t line_kept = 80;

// The characters of a line past the kept ones.
struct LineRest {
    std::uint64_t length = 0;   // how many there were
    bool nonblank = false;      // whether any of them is not a blank (' ')
};

// The line ending the text files and records are written with.
#ifdef _WIN32
inline constexpr std::string_view platform_line_end = "\r\n";
#else
inline constexpr std::string_view platform_line_end = "\n";
#endif

class FileLayer {
public:
    // Every call goes to `system`: the system's own, or a test's wrapper
    // around them.
    explicit FileLayer(std::string_view line_end = platform_line_end, SystemCalls& system = system_calls());
    ~FileLayer();   // hands every block over and closes every file still open
    FileLayer(const FileLayer&) = delete;
    FileLayer& operator=(const FileLayer&) = delete;

    // The units: 0 to unit_count - 1, each with a slot of its own; an open
    // of any other unit fails with EBADF.
    static constexpr int unit_count = 32;
    static bool is_unit(int unit) { return unit >= 0 && unit < unit_count; }

    const std::string& line_end() const { return line_end_; }

    // Whether a file of this name exists in the current directory (a link
    // counts when its target exists).
    bool exists(const std::string& name) const;
    // Whether the name is a symbolic link, whatever it points to.
    bool is_link(const std::string& name) const;

    // The name itself when a file of exactly that name exists; otherwise the
    // one file of the directory whose name matches it without regard to case,
    // when there is exactly one; otherwise the name itself.
    std::string resolve_case(const std::string& name) const;

    // Opens `name` on `unit`, positioned at its start. Returns 0 or a
    // nonzero status code (the system's errno value). A direct file gets
    // records of `record_length` characters (plus the line end).
    int open(int unit, const std::string& name, OpenStatus status, Organisation org, int record_length = 0,
             Access access = Access::read_write);
    bool is_open(int unit) const;

    // Closing a unit that is not open does nothing and returns 0. A file
    // kept has its block handed over first; a file removed does not.
    int close(int unit, Disposition disposition);

    // Removes the name itself (a link, not its target).
    int remove(const std::string& name);
    // Puts the closed file `from` under the name `to`, in one step that
    // replaces whatever stood there (the name itself, when it is a link).
    int rename(const std::string& from, const std::string& to);

    // Sequential files. The file ends after the last line written: a write
    // that follows the open, a read or a rewind cuts off whatever stood
    // behind the position, and writes in a row follow one another.
    int write_line(int unit, std::string_view text);
    // The next line: at most `line_kept` characters of it in `text`, what
    // followed them in `rest`. On ReadResult::error `code` holds the status.
    ReadResult read_line(int unit, std::string& text, int& code);
    ReadResult read_line(int unit, std::string& text, int& code, LineRest& rest);
    // The same, the kept characters shown where the layer holds them: the
    // view is good until the next operation on the unit.
    ReadResult read_line_view(int unit, std::string_view& line, int& code, LineRest& rest);
    // Ends the file at its current position and rewinds it to its first line.
    int end_and_rewind(int unit);

    // Direct files: record n (from 1) is `record_length` characters followed
    // by the line end. A text is cut or blank-filled to the record length,
    // less the width of `tail`, which fills the record's last columns.
    int write_record(int unit, long record, std::string_view text, std::string_view tail = {});
    int read_record(int unit, long record, std::string& text);
    // The same, the record shown where the layer holds it: the view is good
    // until the next operation on the unit.
    int read_record_view(int unit, long record, std::string_view& text);

    // Hands the unit's written bytes to the system.
    int flush(int unit);

    // Whether the last failed call failed in handing written bytes to the
    // system (or in a write or truncate of its own), rather than in reading,
    // positioning or closing.
    bool last_failure_was_write() const { return last_failure_was_write_; }

private:
    enum class Held : unsigned char { nothing, read, written };

    // The slot of a unit; its states are described at the top of
    // file_layer.cpp, and check_slot asserts them in debug builds.
    struct Slot {
        bool open = false;
        int fd = -1;
        std::string name;
        Organisation org = Organisation::sequential;
        int record_length = 0;
        std::size_t record_size = 0;  // with the line end
        std::unique_ptr<char[]> block;
        std::array<char, line_kept> kept{};  // the kept characters of a line the block's end cuts
        // What the block holds: bytes block[0, block_end) of the file from
        // block_at on, read ahead (`next` is the first not yet handed out)
        // or written and not yet handed to the system.
        Held held = Held::nothing;
        long long block_at = 0;
        std::size_t block_end = 0;
        std::size_t next = 0;
        long long position = 0;      // where the next sequential transfer happens
        long long system_at = 0;     // where the system's file offset stands; -1 when not known
        long long file_end = -1;     // the length of the file as the system holds it; -1 when not known
        bool tail_cut = false;       // the last sequential transfer was a write: nothing stands behind it
        bool cut_due = false;        // what stood behind the written bytes is cut when they are handed over
    };

    int open_slot(Slot& s, const std::string& name, OpenStatus status, Organisation org, int record_length,
                  Access access);
    Slot* find(int unit);
    const Slot* find(int unit) const;
    // The rules of the state table, asserted in debug builds.
    void check_slot(const Slot& s) const;
    // A failure: remembers whether it was one of writing.
    int failure(int code, bool writing) {
        last_failure_was_write_ = writing;
        return code;
    }
    // The operations on a slot: the system's offset moved to `at` when it
    // stands elsewhere; the file ended at `at`, unless it is known to end
    // there already, or whatever its length; the cut a write left due, after
    // `size` written bytes from `from` were handed over (`handed` 0) or
    // refused (its code), returning the code of the two.
    int seek(Slot& s, long long at);
    int truncate(Slot& s, long long at);
    int truncate_now(Slot& s, long long at);
    int truncate_after_written(Slot& s, long long from, long long size, int handed);
    // After a write that succeeded: the file reaches at least to where the
    // system's offset stands.
    static void grow_end(Slot& s) {
        if (s.file_end >= 0 && s.system_at > s.file_end) s.file_end = s.system_at;
    }
    // Hands the written bytes of the block to the system.
    int flush(Slot& s);
    // A block read ahead is dropped before a write.
    static void drop_read_ahead(Slot& s) {
        if (s.held != Held::read) return;
        s.held = Held::nothing;
        s.block_end = s.next = 0;
    }
    // Refills the block with the bytes of the file from `at` on, at least
    // `wanted` of them when the file has them.
    int fill(Slot& s, long long at, std::size_t wanted);
    // The transfers of a slot found: write_line, read_line_view,
    // write_record (its text followed by `tail`) and read_record (the view
    // good until the next operation on the slot).
    int write_line(Slot& s, std::string_view text);
    ReadResult read_line(Slot& s, std::string_view& line, int& code, LineRest& rest);
    int write_record(Slot& s, long record, std::string_view text, std::string_view tail);
    int read_record(Slot& s, long record, std::string_view& text);
    // Puts one record, `text` cut or blank-filled and then `tail`, at `into`.
    void put_record(Slot& s, char* into, std::string_view text, std::string_view tail) const;

    std::string line_end_;
    SystemCalls& system_;
    std::array<Slot, unit_count> slots_;
    bool last_failure_was_write_ = false;
};

}  // namespace karvex
