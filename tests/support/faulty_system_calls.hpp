// Test support: the fault seam. A wrapper around the system's calls that
// counts each call a file layer makes, records it with the name of its file,
// and makes the calls a plan chooses fail with a chosen status code, as the
// system would refuse them: a refused write, read, seek or truncate leaves
// the file as it was, a refused open opens nothing, a refused remove or
// rename changes no name, and a refused close still lets the descriptor go.
// A test hands it to the FileLayer it makes; a run without one calls the
// system directly. Once a run's files are open it allocates nothing unless
// it records (its counts have room for 64 names, of at most 15 characters
// each, and 256 descriptors).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "io/system_calls.hpp"

namespace karvex {

// The calls the plan can make fail, one for each call of SystemCalls that
// changes or reads a file (exists and is_link are not counted).
enum class FileOp { open, read, write, seek, truncate, close, remove, rename };

inline const char* file_op_name(FileOp op) {
    switch (op) {
        case FileOp::open: return "open";
        case FileOp::read: return "read";
        case FileOp::write: return "write";
        case FileOp::seek: return "seek";
        case FileOp::truncate: return "truncate";
        case FileOp::close: return "close";
        case FileOp::remove: return "remove";
        case FileOp::rename: return "rename";
    }
    return "?";
}

// One planned failure: the `occurrence`-th call `op` on file `name` (counted
// from 1 from the moment the plan is set) fails with `code`. An empty name
// matches every file. A file is named as it stands on disk when the call is
// made (a rename by the name it gets).
struct Fault {
    std::string name;
    FileOp op = FileOp::open;
    int occurrence = 1;
    int code = 5;
};

struct FaultPlan {
    std::vector<Fault> faults;
    // When above 0, the call with this index (counted from 1 over all calls
    // of all kinds on all files) fails with `global_code`.
    long fail_global_index = 0;
    int global_code = 28;
};

// One call as the wrapper saw it.
struct FileOpRecord {
    FileOp op;
    std::string name;
    bool failed;
};

class FaultySystemCalls final : public SystemCalls {
public:
    explicit FaultySystemCalls(SystemCalls& system = system_calls()) : system_(system) { counts_.reserve(64); }

    FaultPlan plan;
    bool record_ops = true;
    std::vector<FileOpRecord> ops;  // every counted call, in turn, while record_ops is set
    long op_count() const { return op_count_; }

    bool exists(const std::string& name) override { return system_.exists(name); }
    bool is_link(const std::string& name) override { return system_.is_link(name); }
    int open(const std::string& name, OpenStatus status, Access access, int& fd, long long& size) override {
        if (int code = planned(FileOp::open, name); code != 0) {
            fd = -1;
            size = -1;
            return code;
        }
        const int rc = system_.open(name, status, access, fd, size);
        if (rc == 0 && fd >= 0 && static_cast<std::size_t>(fd) < names_.size()) {
            names_[static_cast<std::size_t>(fd)] = name;
        }
        return rc;
    }
    int read(int fd, char* into, std::size_t size, std::size_t& got) override {
        got = 0;
        if (int code = planned(FileOp::read, name_of(fd)); code != 0) return code;
        return system_.read(fd, into, size, got);
    }
    int write(int fd, const char* from, std::size_t size) override {
        if (int code = planned(FileOp::write, name_of(fd)); code != 0) return code;
        return system_.write(fd, from, size);
    }
    int seek(int fd, long long at) override {
        if (int code = planned(FileOp::seek, name_of(fd)); code != 0) return code;
        return system_.seek(fd, at);
    }
    int truncate(int fd, long long length) override {
        if (int code = planned(FileOp::truncate, name_of(fd)); code != 0) return code;
        return system_.truncate(fd, length);
    }
    int close(int fd) override {
        const int code = planned(FileOp::close, name_of(fd));
        if (fd >= 0 && static_cast<std::size_t>(fd) < names_.size()) names_[static_cast<std::size_t>(fd)].clear();
        const int rc = system_.close(fd);
        return code != 0 ? code : rc;
    }
    int remove(const std::string& name) override {
        if (int code = planned(FileOp::remove, name); code != 0) return code;
        return system_.remove(name);
    }
    int rename(const std::string& from, const std::string& to) override {
        if (int code = planned(FileOp::rename, to); code != 0) return code;
        return system_.rename(from, to);
    }

private:
    struct Counted {
        std::string name;
        std::array<int, 8> calls{};
    };

    const std::string& name_of(int fd) const {
        static const std::string unknown;
        return fd >= 0 && static_cast<std::size_t>(fd) < names_.size() ? names_[static_cast<std::size_t>(fd)] : unknown;
    }

    std::array<int, 8>& counts_of(const std::string& name) {
        for (Counted& c : counts_) {
            if (c.name == name) return c.calls;
        }
        counts_.push_back({name, {}});
        return counts_.back().calls;
    }

    // Counts the call and records it; its planned status code, or 0.
    int planned(FileOp op, const std::string& name) {
        const auto kind = static_cast<std::size_t>(op);
        const int of_name = ++counts_of(name)[kind];
        const int of_kind = ++kind_counts_[kind];
        ++op_count_;
        int code = 0;
        if (plan.fail_global_index > 0 && op_count_ == plan.fail_global_index) code = plan.global_code;
        for (const Fault& fault : plan.faults) {
            if (code != 0) break;
            if (fault.op != op || (!fault.name.empty() && fault.name != name)) continue;
            if ((fault.name.empty() ? of_kind : of_name) == fault.occurrence) code = fault.code;
        }
        if (record_ops) ops.push_back({op, name, code != 0});
        return code;
    }

    SystemCalls& system_;
    std::array<std::string, 256> names_;  // the name each open descriptor was opened under
    std::vector<Counted> counts_;
    std::array<int, 8> kind_counts_{};
    long op_count_ = 0;
};

}  // namespace karvex
