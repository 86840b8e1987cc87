// The file layer's contract, as tables of scripts: files opened on units,
// operations in turn, and what the reads gave and the files hold after.
#include "io/file_layer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "support/counting_calls.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/temp_dir.hpp"

namespace karvex {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

struct Opening {
    int unit;
    std::string name;
    OpenStatus status;
    Organisation org = Organisation::sequential;
    int record_length = 0;
};

Opening seq(int unit, const std::string& name, OpenStatus status = OpenStatus::unknown) {
    return {unit, name, status};
}
Opening direct(int unit, const std::string& name, int length, OpenStatus status = OpenStatus::unknown) {
    return {unit, name, status, Organisation::direct, length};
}

// One operation. A read adds what it gave to the transcript: the line or
// record, "<end>", or "<error N>"; any other operation adds "<error N>" only
// when it fails.
struct Step {
    enum What { read, write, read_record, write_record, rewind, flush, close, remove, open } what;
    int unit;
    std::string text = {};
    long record = 0;
    std::optional<Opening> opening = {};
};

Step R(int unit) { return {Step::read, unit}; }
Step W(int unit, std::string text) { return {Step::write, unit, std::move(text)}; }
Step RR(int unit, long record) { return {Step::read_record, unit, {}, record}; }
Step WR(int unit, long record, std::string text) { return {Step::write_record, unit, std::move(text), record}; }
Step E(int unit) { return {Step::rewind, unit}; }
Step F(int unit) { return {Step::flush, unit}; }
Step C(int unit) { return {Step::close, unit}; }
Step X(int unit) { return {Step::remove, unit}; }
Step O(Opening opening) { return {Step::open, opening.unit, {}, 0, opening}; }

struct Script {
    std::string what;
    std::map<std::string, std::string> before;  // files there before the opens
    std::vector<Opening> opens;
    std::vector<Step> steps;
    std::vector<std::string> transcript;
    // Files after the layer is gone; nullopt: no such file.
    std::map<std::string, std::optional<std::string>> after = {};
};

std::string error_text(int code) { return "<error " + std::to_string(code) + ">"; }

std::vector<std::string> play(const Script& s) {
    for (const auto& [name, content] : s.before) write_file(name, content);
    std::vector<std::string> got;
    auto layer = std::make_unique<FileLayer>();
    auto open = [&](const Opening& o) {
        if (int rc = layer->open(o.unit, o.name, o.status, o.org, o.record_length); rc != 0) {
            got.push_back("<open " + o.name + " " + error_text(rc) + ">");
        }
    };
    for (const Opening& o : s.opens) open(o);
    for (const Step& step : s.steps) {
        std::string text;
        int code = 0;
        switch (step.what) {
            case Step::read:
                switch (layer->read_line(step.unit, text, code)) {
                    case ReadResult::ok: got.push_back(text); break;
                    case ReadResult::end: got.push_back("<end>"); break;
                    case ReadResult::error: got.push_back(error_text(code)); break;
                }
                continue;
            case Step::read_record:
                code = layer->read_record(step.unit, step.record, text);
                got.push_back(code == 0 ? text : error_text(code));
                continue;
            case Step::write: code = layer->write_line(step.unit, step.text); break;
            case Step::write_record: code = layer->write_record(step.unit, step.record, step.text); break;
            case Step::rewind: code = layer->end_and_rewind(step.unit); break;
            case Step::flush: code = layer->flush(step.unit); break;
            case Step::close: code = layer->close(step.unit, Disposition::keep); break;
            case Step::remove: code = layer->close(step.unit, Disposition::remove); break;
            case Step::open: open(*step.opening); continue;
        }
        if (code != 0) got.push_back(error_text(code));
    }
    layer.reset();  // whatever is still open is handed over and closed here
    return got;
}

// Each script is played in a directory of its own.
void check(const std::vector<Script>& scripts) {
    for (const Script& s : scripts) {
        {
            TempDir dir;
            SCOPED_TRACE(s.what);
            EXPECT_EQ(play(s), s.transcript);
            for (const auto& [name, content] : s.after) {
                if (!content) {
                    EXPECT_FALSE(test::file_exists(name)) << name;
                } else {
                    EXPECT_EQ(read_file(name), *content) << name;
                }
            }
        }
    }
}

const std::string block_and_more(40000, 'L');  // longer than a file's block

TEST(FileLayerContract, LineFilesReadInTurnKeepTheirOwnPlaces) {
    const std::map<std::string, std::string> ab = {{"A", "a1\na2\na3\n"}, {"B", "b1\nb2\nb3\n"}};
    check({
        {"two files read in turn", ab, {seq(1, "A", OpenStatus::old_file), seq(2, "B", OpenStatus::old_file)},
         {R(1), R(2), R(1), R(2), R(1), R(2), R(1), R(2)},
         {"a1", "b1", "a2", "b2", "a3", "b3", "<end>", "<end>"}},
        {"A, B, A", ab, {seq(1, "A", OpenStatus::old_file), seq(2, "B", OpenStatus::old_file)},
         {R(1), R(2), R(1), R(1), R(2)},
         {"a1", "b1", "a2", "a3", "b2"}},
        {"a file read across its block's end between reads of another",
         {{"A", block_and_more + "\na2\n"}, {"B", "b1\n" + block_and_more + "\nb3"}},
         {seq(1, "A", OpenStatus::old_file), seq(2, "B", OpenStatus::old_file)},
         {R(2), R(1), R(2), R(1), R(2), R(1), R(2)},
         {"b1", block_and_more.substr(0, line_kept), block_and_more.substr(0, line_kept), "a2", "b3", "<end>",
          "<end>"}},
        {"a file written between reads of another",
         ab, {seq(1, "A", OpenStatus::old_file), seq(3, "OUT")},
         {R(1), W(3, "x1"), R(1), W(3, "x2"), R(1)},
         {"a1", "a2", "a3"},
         {{"OUT", "x1\nx2\n"}}},
        {"a unit closed and opened again on another file reads it from its start",
         ab, {seq(1, "A", OpenStatus::old_file), seq(2, "B", OpenStatus::old_file)},
         {R(1), R(2), C(1), R(1), O(seq(1, "B", OpenStatus::old_file)), R(1), R(2)},
         {"a1", "b1", "<error " + std::to_string(EBADF) + ">", "b1", "b2"}},
    });
}

TEST(FileLayerContract, SequentialWritesReadsAndRewinds) {
    check({
        {"the file holds exactly what was written since the open",
         {{"SEQ", "one\ntwo\nthree\n"}}, {seq(1, "SEQ")}, {W(1, "new")}, {}, {{"SEQ", "new\n"}}},
        {"written, rewound, read back, then the end",
         {{"SEQ", "stale line 1\nstale line 2\nstale line 3\n"}}, {seq(1, "SEQ")},
         {W(1, "a"), W(1, "b  "), E(1), R(1), R(1), R(1), R(1)},
         {"a", "b  ", "<end>", "<end>"},
         {{"SEQ", "a\nb  \n"}}},
        {"a read after writes, without a rewind, is at the end",
         {}, {seq(1, "SEQ")}, {W(1, "a"), W(1, "b"), R(1)}, {"<end>"}, {{"SEQ", "a\nb\n"}}},
        {"a write after a read ends the file after it",
         {{"SEQ", "x1\nx2\nx3\n"}}, {seq(1, "SEQ")},
         {R(1), W(1, "new"), E(1), R(1), R(1), R(1)},
         {"x1", "x1", "new", "<end>"},
         {{"SEQ", "x1\nnew\n"}}},
        {"a line written over after a rewind",
         {}, {seq(1, "SEQ")}, {W(1, "a"), E(1), W(1, "z")}, {}, {{"SEQ", "z\n"}}},
        {"a write after a rewind starts the file again",
         {}, {seq(1, "SEQ")},
         {W(1, "a"), W(1, "b"), W(1, "c"), E(1), W(1, "z")},
         {},
         {{"SEQ", "z\n"}}},
        {"a rewind ends the file where it stands",
         {{"SEQ", "k1\nk2\nk3\n"}}, {seq(1, "SEQ")},
         {R(1), E(1), R(1), R(1)},
         {"k1", "k1", "<end>"},
         {{"SEQ", "k1\n"}}},
        {"lines longer than the block, and of 300 characters",
         {}, {seq(1, "SEQ")},
         {W(1, std::string(300, 'x')), W(1, block_and_more), W(1, "end"), E(1), R(1), R(1), R(1)},
         {std::string(300, 'x').substr(0, line_kept), block_and_more.substr(0, line_kept), "end"},
         {{"SEQ", std::string(300, 'x') + "\n" + block_and_more + "\nend\n"}}},
        {"a first line longer than the block, rewound and read back", {}, {seq(1, "SEQ")},
         {W(1, block_and_more), E(1), R(1), R(1)},
         {block_and_more.substr(0, line_kept), "<end>"},
         {{"SEQ", block_and_more + "\n"}}},
        {"an empty file, and an empty line",
         {{"EMPTY", ""}, {"ONE", "\n"}},
         {seq(1, "EMPTY", OpenStatus::old_file), seq(2, "ONE", OpenStatus::old_file)},
         {R(1), R(2), R(2)},
         {"<end>", "", "<end>"}},
        {"a rewind right after the open empties the file",
         {{"SEQ", "k1\nk2\n"}}, {seq(1, "SEQ")}, {E(1), R(1)}, {"<end>"}, {{"SEQ", ""}}},
        {"written shorter after a rewind, rewound and read back",
         {}, {seq(1, "SEQ")},
         {W(1, "a"), W(1, "bb"), E(1), W(1, "c"), E(1), R(1), R(1)},
         {"c", "<end>"},
         {{"SEQ", "c\n"}}},
        {"a file written over with as many bytes, and with more",
         {{"SAME", "ab\ncd\n"}, {"MORE", "ab\n"}}, {seq(1, "SAME"), seq(2, "MORE")},
         {W(1, "xy"), W(1, "zw"), W(2, "xyz"), W(2, "w")},
         {},
         {{"SAME", "xy\nzw\n"}, {"MORE", "xyz\nw\n"}}},
        {"a file of two blocks written over by a line and a line longer than the block",
         {{"SEQ", block_and_more + "\n" + block_and_more + "\n"}}, {seq(1, "SEQ")},
         {W(1, "a"), W(1, block_and_more), W(1, "b")},
         {},
         {{"SEQ", "a\n" + block_and_more + "\nb\n"}}},
        {"lines written and never closed reach the file",
         {}, {seq(1, "SEQ")}, {W(1, "kept")}, {}, {{"SEQ", "kept\n"}}},
        {"removed on close", {}, {seq(1, "SEQ")}, {W(1, "gone"), X(1)}, {}, {{"SEQ", std::nullopt}}},
    });
}

// A record written again while it is still among the written bytes, by
// texts of every length up to past the record's: each reads back as its
// text, blank-filled.
TEST(FileLayerContract, RecordsRewrittenBeforeTheyReachTheSystem) {
    std::vector<Script> scripts;
    for (std::size_t n = 0; n <= 12; ++n) {
        const std::string text(n, 'S');
        std::string want = text.substr(0, 10);
        want.resize(10, ' ');
        scripts.push_back({"LONGRECORD, then " + std::to_string(n) + " characters", {}, {direct(3, "D", 10)},
                           {WR(3, 1, "LONGRECORD"), WR(3, 1, text), RR(3, 1)},
                           {want},
                           {{"D", want + "\n"}}});
    }
    scripts.push_back({"a record among others rewritten", {}, {direct(3, "D", 4)},
                       {WR(3, 1, "AAAA"), WR(3, 2, "BBBB"), WR(3, 3, "CCCC"), WR(3, 2, "x"), RR(3, 2), RR(3, 3)},
                       {"x   ", "CCCC"},
                       {{"D", "AAAA\nx   \nCCCC\n"}}});
    scripts.push_back({"rewritten after it reached the system", {}, {direct(3, "D", 4)},
                       {WR(3, 1, "AAAA"), WR(3, 2, "BBBB"), F(3), WR(3, 1, "y"), RR(3, 1), RR(3, 2)},
                       {"y   ", "BBBB"},
                       {{"D", "y   \nBBBB\n"}}});
    check(scripts);
}

TEST(FileLayerContract, DirectRecordsWrittenAndReadOnOneFile) {
    const std::string r1 = std::string(80, '1') + ": ", r2 = std::string(80, '2') + ": ",
                      r3 = std::string(80, '3') + ": ";
    check({
        {"by number in any order, then read", {}, {direct(10, "LIB", 82)},
         {WR(10, 3, r3), WR(10, 1, r1), WR(10, 2, r2), RR(10, 3), RR(10, 4), RR(10, 1)},
         {r3, "<error " + std::to_string(EIO) + ">", r1},
         {{"LIB", r1 + "\n" + r2 + "\n" + r3 + "\n"}}},
        {"written after a read of the same record", {{"LIB", "AAAA\nBBBB\nCCCC\n"}}, {direct(10, "LIB", 4)},
         {RR(10, 2), WR(10, 2, "b"), RR(10, 2), RR(10, 3), WR(10, 4, "DDDD"), RR(10, 1)},
         {"BBBB", "b   ", "CCCC", "AAAA"},
         {{"LIB", "AAAA\nb   \nCCCC\nDDDD\n"}}},
        {"read while the records before it are written", {}, {direct(10, "LIB", 4)},
         {WR(10, 1, "AAAA"), RR(10, 1), WR(10, 2, "BBBB"), RR(10, 2), RR(10, 1)},
         {"AAAA", "BBBB", "AAAA"}},
        {"a rewind ends the file after the record read last; those past it are gone", {{"LIB", "AAAA\nBBBB\nCCCC\n"}},
         {direct(10, "LIB", 4)},
         {RR(10, 1), E(10), RR(10, 1), RR(10, 2)},
         {"AAAA", "AAAA", "<error " + std::to_string(EIO) + ">"},
         {{"LIB", "AAAA\n"}}},
        {"records written and never closed reach the file", {}, {direct(10, "LIB", 4)},
         {WR(10, 2, "BBBB"), WR(10, 1, "AAAA")}, {}, {{"LIB", "AAAA\nBBBB\n"}}},
        {"records of one character", {}, {direct(10, "ONE", 1)},
         {WR(10, 2, "xyz"), WR(10, 1, ""), RR(10, 2)}, {"x"}, {{"ONE", " \nx\n"}}},
        {"record numbers below 1", {}, {direct(10, "LIB", 4)},
         {WR(10, 0, "AAAA"), RR(10, -1)},
         {"<error " + std::to_string(EINVAL) + ">", "<error " + std::to_string(EINVAL) + ">"}},
    });
}

TEST(FileLayerContract, UnitsNotOpenAndOpenStatuses) {
    const std::string ebadf = "<error " + std::to_string(EBADF) + ">";
    check({
        {"a unit closed, or never opened",
         {},
         {seq(1, "SEQ"), direct(2, "D", 4)},
         {W(1, "a"), C(1), W(1, "b"), R(1), E(1), C(2), WR(2, 1, "x"), RR(2, 1), W(9, "c"), C(9), F(9)},
         {ebadf, ebadf, ebadf, ebadf, ebadf, ebadf},
         {{"SEQ", "a\n"}, {"D", ""}}},
        {"a closed unit, another opened after it",
         {},
         {seq(1, "ONE")},
         {W(1, "a"), C(1), O(seq(2, "TWO")), W(1, "b"), W(2, "c"), O(seq(1, "ONE", OpenStatus::old_file)), R(1)},
         {ebadf, "a"},
         {{"ONE", "a\n"}, {"TWO", "c\n"}}},
        // Units 0 and 31 are the first and the last; each has a slot of its own.
        {"the first and the last unit, each closed and opened again",
         {},
         {seq(0, "U0"), seq(31, "U31")},
         {W(0, "a"), W(31, "b"), C(31), W(31, "x"), O(seq(31, "U31", OpenStatus::old_file)), R(31), X(0), W(0, "z")},
         {ebadf, "b", ebadf},
         {{"U0", std::nullopt}, {"U31", "b\n"}}},
        {"units outside 0 to 31 are refused, and no file is made for them",
         {},
         {seq(-1, "UM1"), seq(32, "U32"), seq(1000, "U1000")},
         {W(32, "c"), R(-1), C(1000)},
         {"<open UM1 " + ebadf + ">", "<open U32 " + ebadf + ">", "<open U1000 " + ebadf + ">", ebadf, ebadf},
         {{"UM1", std::nullopt}, {"U32", std::nullopt}, {"U1000", std::nullopt}}},
        {"every unit open at once",
         {},
         [] {
             std::vector<Opening> opens;
             for (int u = 0; u < FileLayer::unit_count; ++u) opens.push_back(seq(u, "F" + std::to_string(u)));
             return opens;
         }(),
         {W(0, "z"), W(31, "y"), W(0, "zz")},
         {},
         {{"F0", "z\nzz\n"}, {"F31", "y\n"}}},
        {"OLD of a missing file, NEW of an existing one, a unit twice",
         {{"THERE", "x\n"}},
         {seq(1, "NONE", OpenStatus::old_file), seq(1, "THERE", OpenStatus::new_file),
          seq(1, "THERE", OpenStatus::old_file), seq(1, "OTHER")},
         {R(1)},
         {"<open NONE <error " + std::to_string(ENOENT) + ">>", "<open THERE <error " + std::to_string(EEXIST) + ">>",
          "<open OTHER <error " + std::to_string(EBUSY) + ">>", "x"},
         {{"OTHER", std::nullopt}}},
    });
}

// Every line as the reader keeps it: its first 80 characters, and of the rest
// how many there were and whether one was not a blank.
TEST(FileLayerContract, LinesAreKeptToACardAndTheRestIsCounted) {
    struct Line {
        std::string kept;
        std::uint64_t rest;
        bool nonblank;
    };
    struct Row {
        const char* what;
        std::string bytes;
        std::vector<Line> lines;
    };
    const std::string c80(80, 'c');
    const std::string blanks(100000, ' ');
    const Row rows[] = {
        {"line ends \\n and \\r\\n, a last line without one", "a\r\nb\nlast", {{"a", 0, false}, {"b", 0, false}, {"last", 0, false}}},
        {"a \\r before the end of the file", "x\r", {{"x", 0, false}}},
        {"a \\r inside a line is a character", "a\rb\n", {{"a\rb", 0, false}}},
        {"exactly 80 characters", c80 + "\n" + c80 + "\r\n", {{c80, 0, false}, {c80, 0, false}}},
        {"80 and a \\r that ends the line", c80 + "\r", {{c80, 0, false}}},
        {"79 and a \\r, kept", std::string(79, 'c') + "\r\r\n", {{std::string(79, 'c') + "\r", 0, false}}},
        {"blanks past column 80", c80 + "   \n" + c80 + blanks + "\r\nz", {{c80, 3, false}, {c80, blanks.size(), false}, {"z", 0, false}}},
        {"text past column 80", c80 + "  x \n" + c80 + blanks + "y\n", {{c80, 4, true}, {c80, blanks.size() + 1, true}}},
        {"a \\r past column 80 that is not the line end", c80 + "\r \n" + c80 + " \r\r\n", {{c80, 2, true}, {c80, 2, true}}},
        {"a line longer than the block and no line end", c80 + blanks + blanks, {{c80, 2 * blanks.size(), false}}},
        {"\\r after \\r past column 80, over blocks", c80 + std::string(70000, '\r') + "\n", {{c80, 69999, true}}},
        // The block is 32768 characters: a "\r" as the last of a block, its "\n" the next one's first.
        {"a \\r at the first block's end", c80 + std::string(32767 - 80, ' ') + "\r\nz\n",
         {{c80, 32767 - 80, false}, {"z", 0, false}}},
        {"a line over three blocks, its \\r at the second's end", c80 + std::string(65535 - 80, ' ') + "\r\nz\n",
         {{c80, 65535 - 80, false}, {"z", 0, false}}},
        {"a \\r at the first block's end inside a line over three", c80 + std::string(32767 - 80, ' ') + "\rx" + blanks + "\n",
         {{c80, 32767 - 80 + 2 + blanks.size(), true}}},
        {"NUL characters are kept", std::string("AB\0CD\nEF\n", 9) + std::string(600, 'x') + std::string(1, '\0') + "y\n",
         {{std::string("AB\0CD", 5), 0, false}, {"EF", 0, false}, {std::string(80, 'x'), 522, true}}},
    };
    // Lines of every length up to past the card, some ended by "\r\n", over
    // more than a block: some of them cut by the block's end.
    Row many{"lines of 0 to 90 characters over two blocks", "", {}};
    for (int i = 0; i < 1000; ++i) {
        const auto length = static_cast<std::size_t>(i % 91);
        const std::string text(length, static_cast<char>('a' + i % 26));
        many.bytes += text + (i % 7 == 0 ? "\r\n" : "\n");
        many.lines.push_back({text.substr(0, 80), length > 80 ? length - 80 : 0, length > 80});
    }
    std::vector<Row> all(std::begin(rows), std::end(rows));
    all.push_back(many);
    for (const Row& row : all) {
        TempDir dir;
        write_file("IN", row.bytes);
        FileLayer files;
        ASSERT_EQ(files.open(8, "IN", OpenStatus::old_file, Organisation::sequential, 0, Access::read), 0);
        std::string text;
        int code = 0;
        LineRest rest;
        for (const Line& want : row.lines) {
            ASSERT_EQ(files.read_line(8, text, code, rest), ReadResult::ok) << row.what;
            EXPECT_EQ(text, want.kept) << row.what;
            EXPECT_EQ(rest.length, want.rest) << row.what;
            EXPECT_EQ(rest.nonblank, want.nonblank) << row.what;
        }
        EXPECT_EQ(files.read_line(8, text, code, rest), ReadResult::end) << row.what;
    }
}

// Failures the system makes: reading /proc/self/mem at offset 0 is refused
// with EIO; a file opened for reading refuses the written records when they
// are handed over, at the read that follows them.
TEST(FileLayerContract, TransfersTheSystemRefusesGiveItsCode) {
    TempDir dir;
    FileLayer files;
    ASSERT_EQ(files.open(1, "/proc/self/mem", OpenStatus::old_file, Organisation::sequential, 0, Access::read), 0);
    ASSERT_EQ(files.open(2, "/proc/self/mem", OpenStatus::old_file, Organisation::direct, 8, Access::read), 0);
    std::string text;
    int code = 0;
    EXPECT_EQ(files.read_line(1, text, code), ReadResult::error);
    EXPECT_EQ(code, EIO);
    EXPECT_FALSE(files.last_failure_was_write());
    EXPECT_EQ(files.read_record(2, 1, text), EIO);
    EXPECT_FALSE(files.last_failure_was_write());

    write_file("RO", "AAAA\n");
    ASSERT_EQ(files.open(3, "RO", OpenStatus::old_file, Organisation::direct, 4, Access::read), 0);
    EXPECT_EQ(files.write_record(3, 1, "BBBB"), 0);  // kept in the block
    EXPECT_EQ(files.read_record(3, 1, text), EBADF);
    EXPECT_TRUE(files.last_failure_was_write());
    EXPECT_EQ(files.read_record(3, 1, text), 0);
    EXPECT_EQ(text, "AAAA");
}

// The fault seam: the wrapper around the system's calls fails the chosen
// call of the chosen file, by its count over that file or, unnamed, over all
// files, or by its index over all calls; the layer reports the refusal where
// the call is made.
TEST(FileLayer, FaultPlanFailsTheChosenCall) {
    TempDir dir;
    {
        FaultySystemCalls calls;
        calls.plan.faults.push_back({"OUT", FileOp::write, 2, 28});
        FileLayer files(platform_line_end, calls);
        ASSERT_EQ(files.open(3, "OUT", OpenStatus::unknown, Organisation::sequential), 0);
        EXPECT_EQ(files.write_line(3, "1"), 0);
        EXPECT_EQ(files.flush(3), 0);
        EXPECT_EQ(files.write_line(3, "2"), 0);  // kept in the block
        EXPECT_EQ(files.flush(3), 28);           // the second write(2) of OUT
        EXPECT_TRUE(files.last_failure_was_write());
        EXPECT_EQ(files.write_line(3, "3"), 0);
        EXPECT_EQ(files.close(3, Disposition::keep), 0);
    }
    EXPECT_EQ(read_file("OUT"), std::string("1\n\0\0"
                                            "3\n",
                                            6));  // the refused bytes' place is a hole

    FaultySystemCalls calls;
    calls.plan.fail_global_index = 2;
    calls.plan.global_code = 9;
    calls.plan.faults.push_back({"", FileOp::open, 3, 24});
    FileLayer counted(platform_line_end, calls);
    EXPECT_EQ(counted.open(3, "OUT", OpenStatus::unknown, Organisation::sequential), 0);
    EXPECT_EQ(counted.write_line(3, "x"), 0);
    EXPECT_EQ(counted.close(3, Disposition::keep), 9);  // call 2, the write(2) the close hands the block over by
    EXPECT_EQ(counted.open(4, "A", OpenStatus::unknown, Organisation::sequential), 0);
    EXPECT_EQ(counted.open(5, "B", OpenStatus::unknown, Organisation::sequential), 24);  // the third open of any file
    std::vector<std::string> seen;
    for (const FileOpRecord& op : calls.ops) {
        seen.push_back(std::string(file_op_name(op.op)) + " " + op.name + (op.failed ? " failed" : ""));
    }
    // OUT stood there: the bytes refused, it is cut where they would have begun.
    EXPECT_EQ(seen, (std::vector<std::string>{"open OUT", "write OUT failed", "truncate OUT", "close OUT", "open A",
                                              "open B failed"}));
    EXPECT_EQ(calls.op_count(), 6);
}

// Written bytes that the system refuses at their handing over are lost, and
// the failure is one of writing, also when a read or a close met it. What
// stood behind them in the file is cut off all the same. A refused close
// still lets the descriptor go.
TEST(FileLayer, AFailedHandingOverIsAFailedWrite) {
    {
        TempDir dir;
        write_file("S", "what stood there before\n");
        FaultySystemCalls calls;
        calls.plan.faults.push_back({"D", FileOp::write, 1, 28});
        calls.plan.faults.push_back({"S", FileOp::write, 1, 27});
        calls.plan.faults.push_back({"C", FileOp::close, 1, 5});
        FileLayer files(platform_line_end, calls);
        ASSERT_EQ(files.open(1, "D", OpenStatus::unknown, Organisation::direct, 4), 0);
        ASSERT_EQ(files.open(2, "S", OpenStatus::unknown, Organisation::sequential), 0);
        EXPECT_EQ(files.write_record(1, 1, "AAAA"), 0);
        std::string text;
        EXPECT_EQ(files.read_record(1, 1, text), 28);
        EXPECT_TRUE(files.last_failure_was_write());
        EXPECT_EQ(files.write_line(2, "lost"), 0);
        EXPECT_EQ(files.close(2, Disposition::keep), 27);
        EXPECT_TRUE(files.last_failure_was_write());
        EXPECT_EQ(read_file("S"), "");
        ASSERT_EQ(files.open(3, "C", OpenStatus::unknown, Organisation::sequential), 0);
        EXPECT_EQ(files.write_line(3, "kept"), 0);
        EXPECT_EQ(files.close(3, Disposition::keep), 5);
        EXPECT_FALSE(files.last_failure_was_write());
        EXPECT_FALSE(files.is_open(3));
        EXPECT_EQ(read_file("C"), "kept\n");
    }
    {
        // The place the handing over seeks before a read is refused.
        TempDir dir;
        FaultySystemCalls calls;
        FileLayer files(platform_line_end, calls);
        calls.plan.faults.push_back({"D", FileOp::seek, 1, 29});
        ASSERT_EQ(files.open(1, "D", OpenStatus::unknown, Organisation::direct, 4), 0);
        EXPECT_EQ(files.write_record(1, 2, "BBBB"), 0);
        std::string text;
        EXPECT_EQ(files.read_record(1, 1, text), 29);
        EXPECT_TRUE(files.last_failure_was_write());
    }
    {
        // A line longer than the block is handed over at once: its refusal
        // is a failed write too, and the file keeps none of it.
        TempDir dir;
        FaultySystemCalls calls;
        FileLayer files(platform_line_end, calls);
        calls.plan.faults.push_back({"L", FileOp::write, 1, 28});
        ASSERT_EQ(files.open(1, "L", OpenStatus::unknown, Organisation::sequential), 0);
        EXPECT_EQ(files.write_line(1, block_and_more), 28);
        EXPECT_TRUE(files.last_failure_was_write());
        EXPECT_EQ(files.close(1, Disposition::keep), 0);
        EXPECT_EQ(read_file("L"), "");
    }
}

// An operation on a unit that is not open fails as one of its own kind:
// ending a file as a write, reading a record as a read.
TEST(FileLayer, AUnitNotOpenFailsAsTheOperationWould) {
    TempDir dir;
    FileLayer files;
    EXPECT_EQ(files.end_and_rewind(5), EBADF);
    EXPECT_TRUE(files.last_failure_was_write());
    std::string text;
    EXPECT_EQ(files.read_record(5, 1, text), EBADF);
    EXPECT_FALSE(files.last_failure_was_write());
    EXPECT_EQ(files.write_line(5, "x"), EBADF);
    EXPECT_TRUE(files.last_failure_was_write());
}

// The system calls the layer makes for what it is asked: a new file is not
// truncated, a slot used again for another file does not seek where the
// system's offset stands already, and a removal the system refuses is the
// close's failure.
TEST(FileLayer, TheSystemCallsOfNewFilesAndSlotsUsedAgain) {
    TempDir dir;
    test::CountingCalls calls;
    FileLayer files(platform_line_end, calls);
    for (const char* name : {"N", "M"}) {
        ASSERT_EQ(files.open(1, name, OpenStatus::unknown, Organisation::sequential), 0);
        EXPECT_EQ(files.write_line(1, "one"), 0);
        EXPECT_EQ(files.write_line(1, "two"), 0);
        EXPECT_EQ(files.close(1, Disposition::keep), 0);
    }
    ASSERT_EQ(files.open(2, "R", OpenStatus::unknown, Organisation::direct, 4), 0);
    EXPECT_EQ(files.write_record(2, 1, "AAAA"), 0);
    EXPECT_EQ(files.close(2, Disposition::keep), 0);
    EXPECT_EQ(calls.counts, (std::map<std::string, int>{{"open", 3}, {"write", 3}, {"close", 3}}));
    EXPECT_EQ(read_file("M"), "one\ntwo\n");

    calls.refused_removal = "R";
    ASSERT_EQ(files.open(2, "R", OpenStatus::old_file, Organisation::direct, 4), 0);
    EXPECT_EQ(files.close(2, Disposition::remove), EACCES);
    EXPECT_TRUE(test::file_exists("R"));
}

// A process started with its standard input closed gets descriptor 0 for
// the first file it opens: that file is open like any other.
TEST(FileLayer, AFileOnDescriptorZeroIsOpen) {
    TempDir dir;
    const int saved_input = ::dup(0);
    ASSERT_GE(saved_input, 0);
    ASSERT_EQ(::close(0), 0);
    {
        FileLayer files;
        ASSERT_EQ(files.open(1, "ZERO", OpenStatus::new_file, Organisation::sequential), 0);
        EXPECT_NE(::fcntl(0, F_GETFD), -1);  // the file stands on descriptor 0
        EXPECT_TRUE(files.is_open(1));
        EXPECT_EQ(files.write_line(1, "line"), 0);
        EXPECT_EQ(files.end_and_rewind(1), 0);
        std::string text;
        int code = 0;
        EXPECT_EQ(files.read_line(1, text, code), ReadResult::ok);
        EXPECT_EQ(text, "line");
        EXPECT_EQ(files.close(1, Disposition::keep), 0);
        EXPECT_FALSE(files.is_open(1));
    }
    ASSERT_EQ(::dup2(saved_input, 0), 0);
    ::close(saved_input);
    EXPECT_EQ(read_file("ZERO"), "line\n");
}

// Lines read and written as records with a tail are cut or blank-filled to
// the columns before the tail: a line just under, at and past the 80
// columns, into records of 82 with the tail ": " and into records of 80
// without one.
TEST(FileLayer, RecordsOfLinesFillTheColumnsBeforeTheTail) {
    const std::string line79(79, 'a'), line80(80, 'b'), line81 = std::string(80, 'c') + "X", line100(100, 'd');
    struct Row {
        int record_length;
        std::string_view tail;
        std::string want;
    } rows[] = {
        {82, ": ", line79 + " : \n" + line80 + ": \n" + std::string(80, 'c') + ": \n" + std::string(80, 'd') + ": \n" +
                       std::string(80, ' ') + ": \n"},
        {80, "", line79 + " \n" + line80 + "\n" + std::string(80, 'c') + "\n" + std::string(80, 'd') + "\n" +
                     std::string(80, ' ') + "\n"},
    };
    for (const Row& r : rows) {
        TempDir dir;
        write_file("LINES", line79 + "\n" + line80 + "\n" + line81 + "\n" + line100 + "\n\n");
        {
            FileLayer files("\n");
            ASSERT_EQ(files.open(1, "LINES", OpenStatus::old_file, Organisation::sequential), 0);
            ASSERT_EQ(files.open(2, "RECS", OpenStatus::unknown, Organisation::direct, r.record_length), 0);
            long record = 0;
            std::string_view line;
            int code = 0;
            LineRest rest;
            while (files.read_line_view(1, line, code, rest) == ReadResult::ok) {
                EXPECT_EQ(files.write_record(2, ++record, line, r.tail), 0);
            }
            EXPECT_EQ(code, 0);
            EXPECT_EQ(record, 5);
        }
        EXPECT_EQ(read_file("RECS"), r.want) << "records of " << r.record_length;
    }
}

// Lines written in a row, card-wide and others, over three blocks, after a
// read that leaves the rest of the file standing, a line longer than the
// block, and the second block's write(2) refused: the write that met the
// refusal reports it and its own line is not written, the refused block's
// bytes alone are missing (their place a hole), and the file ends after the
// last line. Truncates reach the system only where they change the file.
TEST(FileLayer, LinesWrittenInARowPastTheBlockWithARefusedWriteAmongThem) {
    const std::string card(80, 'C');
    TempDir dir;
    write_file("SEQ", "first\nsecond\nthird\n");
    std::vector<int> codes;
    std::vector<std::string> ops;
    {
        FaultySystemCalls calls;
        calls.plan.faults.push_back({"SEQ", FileOp::write, 2, 28});
        FileLayer files(platform_line_end, calls);
        EXPECT_EQ(files.open(4, "SEQ", OpenStatus::old_file, Organisation::sequential), 0);
        std::string text;
        int code = 0;
        EXPECT_EQ(files.read_line(4, text, code), ReadResult::ok);
        std::string expected = "first\n";
        for (int i = 0; i < 2500; ++i) {
            const std::string line = i % 3 == 0 ? card : std::to_string(i);
            codes.push_back(files.write_line(4, line));
            if (codes.back() == 0) expected += line + "\n";
        }
        codes.push_back(files.write_line(4, block_and_more));
        expected += block_and_more + "\n";
        EXPECT_EQ(files.flush(4), 0);
        const std::string got = read_file("SEQ");
        ASSERT_EQ(got.size(), expected.size());
        const auto lost_from = std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
        const auto lost_to =
            got.size() -
            static_cast<std::size_t>(std::mismatch(got.rbegin(), got.rend(), expected.rbegin()).first - got.rbegin());
        EXPECT_GT(lost_from, 6);
        EXPECT_LE(lost_to - static_cast<std::size_t>(lost_from), std::size_t{1} << 15);
        EXPECT_EQ(got.substr(static_cast<std::size_t>(lost_from), lost_to - static_cast<std::size_t>(lost_from)),
                  std::string(lost_to - static_cast<std::size_t>(lost_from), '\0'));
        codes.push_back(files.end_and_rewind(4));
        EXPECT_EQ(files.read_line(4, text, code), ReadResult::ok);
        codes.push_back(files.write_line(4, card));
        codes.push_back(files.close(4, Disposition::keep));
        for (const FileOpRecord& op : calls.ops) ops.push_back(file_op_name(op.op));
    }
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 28), 1);
    EXPECT_GT(std::find(codes.begin(), codes.end(), 28) - codes.begin(), 800);
    // The cut after the first read is overwritten by the first block, so
    // skipped; the rewind cuts (the refusal left the file's length unknown),
    // and so does the last line, what stood behind it.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), std::string("truncate")), 2);
    EXPECT_EQ(read_file("SEQ"), "first\n" + card + "\n");
}

TEST(FileLayer, ResolveCase) {
    TempDir dir;
    FileLayer files;
    EXPECT_EQ(files.resolve_case("KARVEXQN.DAT"), "KARVEXQN.DAT");
    write_file("karvexqn.dat", "");
    EXPECT_EQ(files.resolve_case("KARVEXQN.DAT"), "karvexqn.dat");
    write_file("KarvexQN.dat", "");
    EXPECT_EQ(files.resolve_case("KARVEXQN.DAT"), "KARVEXQN.DAT");  // two matches: none taken
}

}  // namespace
}  // namespace karvex
