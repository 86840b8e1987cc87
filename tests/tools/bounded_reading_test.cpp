// karvex-lib reads no file whole: the lines of a text file keep only what a
// reader needs, a library holds at most the records a library can have, a
// read that fails is said, and the program under an address-space limit
// reads a library or directory copy of an enormous record, or a file
// without line ends, to its end and reports it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "karvex_lib/library_file.hpp"
#include "karvex_lib/text_lines.hpp"
#include "library/records.hpp"
#include "tools/lib_test_support.hpp"
#include "tools/sources.hpp"

namespace karvex {
namespace libtool {
namespace {

// A file of `size` bytes made on the fly: `head`, then `fill` repeated.
// Reading fails from byte `fail_at` on when that is set.
class MadeBytes final : public ByteSource {
public:
    MadeBytes(std::string head, std::string fill, std::uint64_t size, std::uint64_t fail_at = 0)
        : head_(std::move(head)), fill_(std::move(fill)), size_(size), fail_at_(fail_at) {}

    std::size_t read_at(std::uint64_t offset, char* out, std::size_t n) override {
        std::uint64_t end = std::min<std::uint64_t>(offset + n, size_);
        if (fail_at_ != 0 && end > fail_at_) {
            end = std::max(offset, fail_at_);
            failure_ = "reading failed at byte " + std::to_string(end);
        }
        for (std::uint64_t at = offset; at < end;) {
            if (at < head_.size()) {
                *out++ = head_[at++];
                continue;
            }
            // Whole copies of the fill where they fit.
            const std::size_t phase = static_cast<std::size_t>((at - head_.size()) % fill_.size());
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(fill_.size() - phase, end - at));
            std::memcpy(out, fill_.data() + phase, take);
            out += take;
            at += take;
        }
        return static_cast<std::size_t>(end - std::min(offset, end));
    }

private:
    std::string head_;
    std::string fill_;
    std::uint64_t size_;
    std::uint64_t fail_at_;
};

TEST(LineReader, KeepsTheHeadOfEachLineAndCountsTheRest) {
    struct Row {
        const char* what;
        std::string bytes;
        std::vector<std::string> heads;
        std::vector<std::uint64_t> lengths;
        std::vector<bool> ended;
    };
    const std::vector<Row> rows = {
        {"short lines", "ab\ncd\n", {"ab", "cd"}, {2, 2}, {true, true}},
        {"carriage returns", "ab\r\ncd\r\n", {"ab", "cd"}, {2, 2}, {true, true}},
        {"a carriage return inside", "a\rb\n", {"a\rb"}, {3}, {true}},
        {"no line end at the end", "ab\ncd", {"ab", "cd"}, {2, 2}, {true, false}},
        {"a long line", "abcdefgh\r\nxy\n", {"abcd", "xy"}, {8, 2}, {true, true}},
        {"a carriage return past the head", "abcde\r\n", {"abcd"}, {5}, {true}},
        {"the head ends at the carriage return", "abcd\r\n", {"abcd"}, {4}, {true}},
        {"empty lines", "\n\r\n", {"", ""}, {0, 0}, {true, true}},
        {"nothing", "", {}, {}, {}},
    };
    for (const Row& r : rows) {
        MemoryBytes bytes(r.bytes);
        LineReader reader(bytes, 4);
        TextLine line;
        std::vector<std::string> heads;
        std::vector<std::uint64_t> lengths;
        std::vector<bool> ended;
        while (reader.next(line)) {
            heads.push_back(line.head);
            lengths.push_back(line.length);
            ended.push_back(line.ended);
        }
        EXPECT_EQ(heads, r.heads) << r.what;
        EXPECT_EQ(lengths, r.lengths) << r.what;
        EXPECT_EQ(ended, r.ended) << r.what;
    }
}

TEST(LineReader, AnEnormousLineKeepsOnlyItsHead) {
    const std::uint64_t size = std::uint64_t{1} << 28;   // 256 MiB
    MadeBytes bytes("first\n", std::string(4096, 'x'), size);
    LineReader reader(bytes, 82);
    TextLine line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.head, "first");
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.head, std::string(82, 'x'));
    EXPECT_EQ(line.length, size - 6);
    EXPECT_FALSE(line.ended);
    EXPECT_FALSE(reader.next(line));
}

TEST(Framing, StopsAfterTheMostRecordsALibraryCanHave) {
    // The header and body areas of D and L numbers up to 9999 and a
    // body_offset of 99999 with five lines.
    EXPECT_EQ(most_library_records(), 18001 + 99999 + 4);
    const std::string not_used = records::not_used_record().str() + "\n";
    const std::string control = records::control_record(records::layout_for(9999, 9999)).str() + "\n";
    // A billion records, 83 GB.
    MadeBytes bytes(control, not_used, 1'000'000'000ULL * not_used.size());
    const Library library(bytes);
    EXPECT_EQ(library.record_count(), most_library_records());
    EXPECT_EQ(library.framing().bad_record, most_library_records() + 1);
    EXPECT_EQ(library.framing().fault, "a library has at most 118004 records");
    EXPECT_EQ(library.record(most_library_records()), records::not_used_record());
    EXPECT_FALSE(library.record(most_library_records() + 1).has_value());
}

TEST(Framing, AReadThatFailsIsSaidAtItsRecord) {
    const std::string not_used = records::not_used_record().str() + "\n";
    struct Row {
        std::uint64_t fail_at;
        long records;
        long bad_record;
        std::string fault;
    };
    const std::vector<Row> rows = {
        {1, 0, 1, "the file cannot be read: reading failed at byte 1"},
        {5 * 83 + 10, 5, 6, "the file cannot be read: reading failed at byte 425"},
    };
    for (const Row& r : rows) {
        MadeBytes bytes("", not_used, 100 * not_used.size(), r.fail_at);
        const Framing f = frame_records(bytes);
        EXPECT_EQ(f.records, r.records) << r.fail_at;
        EXPECT_EQ(f.bad_record, r.bad_record) << r.fail_at;
        EXPECT_EQ(f.fault, r.fault) << r.fail_at;
    }
}

}  // namespace
}  // namespace libtool

namespace test {
namespace {

namespace fs = std::filesystem;

// Runs karvex-lib under an address space of 128 MiB, half the size of the
// files it reads here; the exit status.
int run_limited(const std::string& args, std::string* err) {
    return run_command("ulimit -v 131072; exec '" + std::string(KARVEX_LIB_BINARY) + "' " + args + " >limited.out",
                       err);
}

// A file of `bytes` more at its end, which the file system keeps as a hole:
// no disk space and no time to write.
void grow(const std::string& path, std::uintmax_t bytes) { fs::resize_file(path, fs::file_size(path) + bytes); }

constexpr std::uintmax_t huge = std::uintmax_t{1} << 28;  // 256 MiB

TEST(BoundedMemory, EnormousRecordsAndFilesWithoutLineEndsAreReadUnderALimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
    TempDir dir;
    ASSERT_TRUE(compile_source(source_of(small_source)));
    std::string err;
    ASSERT_EQ(run_limited("check", &err), 0) << err;

    // A file of 256 MiB without a line end.
    write_file("flat.RPN", "");
    grow("flat.RPN", huge);
    EXPECT_EQ(run_limited("--library flat.RPN check", &err), 1) << err;
    EXPECT_EQ(read_file("limited.out"), "flat.RPN record 1: the record is 268435456 characters long, not 82\n");
    EXPECT_EQ(run_limited("--library flat.RPN list", &err), 1);
    EXPECT_EQ(err, "karvex-lib: flat.RPN is not an equation library: record 1: the record is 268435456 characters "
                   "long, not 82\n");

    // The library with an enormous record after its last one: the
    // equations are read as before.
    const std::string library = read_file("KARVEXQN.RPN");
    grow("KARVEXQN.RPN", huge);
    EXPECT_EQ(run_limited("check", &err), 1) << err;
    EXPECT_EQ(read_file("limited.out"), "KARVEXQN.RPN record 18: the record is 268435456 characters long, not 82; "
                                        "the records from here on cannot be read by record number\n");
    EXPECT_EQ(run_limited("eval D1001 AREA=2 DIA=0.5", &err), 0) << err;
    EXPECT_EQ(read_file("limited.out"), "D1001 = 6\n");

    // The directory copy with an enormous last line.
    write_file("KARVEXQN.RPN", library);
    grow("KARVEXQN.CTX", huge);
    EXPECT_EQ(run_limited("check", &err), 1) << err;
    EXPECT_EQ(read_file("limited.out"), "KARVEXQN.CTX line 9: one line too many or more: the directory copy has 9 "
                                        "lines, the header area 8 records\n");
}

}  // namespace
}  // namespace test
}  // namespace karvex
