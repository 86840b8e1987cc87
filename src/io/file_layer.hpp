// The file layer: every open, read, write, seek, truncate, close and remove
// of a run goes through it. Files are addressed by unit number, as the run
// knows them. Sequential text files and direct-access files of fixed-length
// records are real files on disk; a fault plan lets a test make any chosen
// operation fail with a chosen status code.
#pragma once

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace karvex {

enum class OpenStatus { old_file, new_file, unknown };   // "OLD", "NEW", "UNKNOWN"
enum class Organisation { sequential, direct };
enum class Disposition { keep, remove };                 // "KEEP", "DELETE"

// The kinds of operation the fault plan can make fail.
enum class FileOp { open, write, read, seek, truncate, flush, close, remove };

const char* file_op_name(FileOp op);

// One planned failure: the `occurrence`-th operation `op` on file `name`
// (counted from 1 from the moment the plan is set) fails with `code`. An empty name matches
// every file.
struct Fault {
    std::string name;
    FileOp op = FileOp::open;
    int occurrence = 1;
    int code = 5;
};

struct FaultPlan {
    std::vector<Fault> faults;
    // When above 0, the operation with this index (counted from 1 over all
    // operations of all kinds on all files) fails with `global_code`.
    long fail_global_index = 0;
    int global_code = 28;
};

// One operation as the layer saw it, kept for the fault sweep.
struct FileOpRecord {
    FileOp op;
    std::string name;
    bool failed;
};

enum class ReadResult { ok, end, error };

// The line ending the text files and records are written with.
#ifdef _WIN32
inline constexpr std::string_view platform_line_end = "\r\n";
#else
inline constexpr std::string_view platform_line_end = "\n";
#endif

class FileLayer {
public:
    explicit FileLayer(std::string_view line_end = platform_line_end);
    ~FileLayer();
    FileLayer(const FileLayer&) = delete;
    FileLayer& operator=(const FileLayer&) = delete;

    // Operations are counted, for the plan and the record, while a plan is
    // set or record_ops is: set them before the operations they count.
    FaultPlan plan;
    bool record_ops = false;
    std::vector<FileOpRecord> ops;   // filled when record_ops is set
    long op_count() const { return op_count_; }

    const std::string& line_end() const { return line_end_; }

    // Whether a file of this name exists in the current directory.
    bool exists(const std::string& name) const;

    // The name itself when a file of exactly that name exists; otherwise the
    // one file of the directory whose name matches it without regard to case,
    // when there is exactly one; otherwise the name itself.
    std::string resolve_case(const std::string& name) const;

    // Opens `name` on `unit`. Returns 0 or a nonzero status code. A direct
    // file gets records of `record_length` characters (plus the line end).
    int open(int unit, const std::string& name, OpenStatus status, Organisation org,
             int record_length = 0);
    bool is_open(int unit) const;

    // Closing a unit that is not open does nothing and returns 0.
    int close(int unit, Disposition disposition);

    // Sequential files. A write cuts off whatever stood behind the current
    // position the first time, so the file holds exactly the lines written
    // since it was opened (or since it was rewound for reading).
    int write_line(int unit, std::string_view text);
    ReadResult read_line(int unit, std::string& text, int& code);
    // Ends the file at its current position and rewinds it to its first line.
    int end_and_rewind(int unit);

    // Direct files: record n (from 1) is `record_length` characters followed
    // by the line end.
    int write_record(int unit, long record, std::string_view text);
    int read_record(int unit, long record, std::string& text);

    // Pushes buffered data of the unit to the disk.
    int flush(int unit);

private:
    struct Open {
        std::FILE* file = nullptr;
        std::string name;
        int name_index = 0;
        Organisation org = Organisation::sequential;
        int record_length = 0;
        long long position = 0;     // where the next read or write happens
        bool tail_cut = false;      // a sequential write has cut the tail
        bool last_was_write = false;
        // The stdio buffer, not cleared: pages never written stay out of
        // the process's memory.
        std::unique_ptr<char[]> buffer;
        // Lines are read from a block read ahead of `position`, in the
        // layer's read-ahead block while this file holds it:
        // [ahead_begin, ahead_end) of it are the bytes that follow.
        std::size_t ahead_begin = 0;
        std::size_t ahead_end = 0;
        // Direct files: records written and not yet handed to the stream,
        // the bytes from pending_at on. A record written again while it is
        // pending is replaced there, so rewriting a record costs no seek of
        // the stream. Where the stream stands, -1 when not known.
        std::string pending;
        long long pending_at = 0;
        long long stream_at = -1;
        bool stream_writing = false;
    };

    // Counts one operation and tells whether the fault plan makes it fail.
    // An ordinary run has no plan and records nothing: then nothing is
    // counted either, and the test costs one branch.
    bool fails(FileOp op, int name_index, int& code) {
        if (plan.faults.empty() && plan.fail_global_index <= 0 && !record_ops) return false;
        ++op_count_;
        const int n = ++counts_[static_cast<std::size_t>(name_index)][static_cast<std::size_t>(op)];
        return planned_failure(op, name_index, n, code);
    }
    // Whether the plan makes the n-th operation `op` on the file fail.
    bool planned_failure(FileOp op, int name_index, int n, int& code);
    int name_index(const std::string& name);
    int seek_to(Open& f, long long position);
    // Puts the stream back at `position` when bytes were read ahead of it.
    void drop_read_ahead(Open& f);
    // Hands the pending records of a direct file to the stream.
    int write_pending(Open& f);
    // Moves the stream of a direct file to `at` for a transfer.
    int place_stream(Open& f, long long at, bool writing);
    Open* find(int unit);
    long long record_size(const Open& f) const;
    int seek_to_record(Open& f, long record, bool for_write, long long& at);

    std::string line_end_;
    std::map<int, Open> units_;
    // Operations counted per file name and kind, for the fault plan.
    std::vector<std::string> names_;
    std::vector<std::array<int, 8>> counts_;
    long op_count_ = 0;
    int found_unit_ = 0;
    Open* found_ = nullptr;
    // One read-ahead block for the whole run: the files read by lines are
    // read one after the other.
    std::unique_ptr<char[]> ahead_;
    Open* ahead_owner_ = nullptr;
};

}  // namespace karvex
