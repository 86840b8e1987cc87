#include "library/assemble_library.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "library/diag_lines.hpp"
#include "library/emit_equation.hpp"
#include "library/records.hpp"
#include "library/writer_fixture.hpp"

namespace karvex {
namespace {

using test::line80;

struct Eq {
    char klass;
    long number;
    int symbols, constants, codes;
};

// Emits the equations in order, assembles, closes the run.
void compile(test::WriterRun& w, const std::vector<Eq>& eqs) {
    for (const Eq& e : eqs) {
        ASSERT_EQ(w.emit(e.klass, e.number, std::string(1, e.klass) + std::to_string(e.number), e.symbols,
                         e.constants, e.codes),
                  Flow::go_on)
            << e.klass << e.number;
    }
    ASSERT_EQ(w.assemble(), Flow::go_on);
    w.close_all();
}

// The library as its consumer reads it: by record number.
struct Library {
    FileLayer files;
    explicit Library(const std::string& path) {
        EXPECT_EQ(files.open(1, path, OpenStatus::old_file, Organisation::direct, records::record_width), 0);
    }
    std::string record(long n) {
        std::string text;
        EXPECT_EQ(files.read_record(1, n, text), 0) << "record " << n;
        return text;
    }
};

// Every equation is found by class and number: its header record by the
// record-number rules, its body lines through body_offset, and they read
// back as the statement that was emitted (constants shifted). Layouts with
// both classes, D only, L only, and the same number in both classes.
TEST(AssembleLibrary, EveryEquationIsFoundByClassAndNumber) {
    struct Case {
        const char* what;
        std::vector<Eq> eqs;
        records::LibraryLayout layout;
    } cases[] = {
        {"both classes",
         {{'D', 1000, 2, 1, 5}, {'L', 1002, 1, 10, 36}, {'D', 1003, 9, 19, 70}, {'L', 1000, 0, 0, 0},
          {'D', 1001, 3, 0, 40}},
         {1003, 1002, 5, 8}},
        {"D only", {{'D', 1002, 1, 1, 1}, {'D', 1000, 1, 0, 1}}, {1002, 0, 4, 4}},
        {"L only", {{'L', 1001, 1, 1, 1}, {'L', 1003, 2, 12, 3}}, {0, 1003, 1, 5}},
        {"same number in both classes", {{'D', 1000, 1, 1, 1}, {'L', 1000, 2, 2, 2}}, {1000, 1000, 2, 3}},
    };
    for (const Case& c : cases) {
        test::WriterRun w;
        w.open();
        compile(w, c.eqs);
        Library lib(w.dir.file("KARVEXQN.RPN"));
        auto layout = records::parse_control_record(lib.record(1));
        ASSERT_TRUE(layout.has_value()) << c.what;
        EXPECT_EQ(*layout, c.layout) << c.what;
        for (const Eq& e : c.eqs) {
            const long at = records::header_record_of(*layout, e.klass, e.number);
            ASSERT_GT(at, 1) << c.what << " " << e.klass << e.number;
            auto h = records::parse_header_record(lib.record(at));
            ASSERT_TRUE(h.has_value()) << c.what << " " << e.klass << e.number;
            EXPECT_EQ(h->fields.name.view().substr(0, 5), std::string(1, e.klass) + std::to_string(e.number)) << c.what;
            std::vector<std::string> body;
            for (int k = 0; k < h->body_record_count; ++k) {
                std::string line = lib.record(records::body_record(*layout, h->body_offset + k));
                EXPECT_TRUE(records::has_end_marker(line)) << c.what;
                body.push_back(line);
            }
            auto s = records::parse_body(body);
            ASSERT_TRUE(s.has_value()) << c.what << " " << e.klass << e.number;
            w.fill(e.symbols, e.constants, e.codes);
            for (int i = 0; i < e.constants; ++i) shift_constant(w.statement.constant_list[static_cast<std::size_t>(i)]);
            EXPECT_EQ(s->symbol_list, w.statement.symbol_list) << c.what << " " << e.klass << e.number;
            EXPECT_EQ(s->constant_list, w.statement.constant_list) << c.what << " " << e.klass << e.number;
            EXPECT_EQ(s->rpn_count, e.codes) << c.what << " " << e.klass << e.number;
            EXPECT_EQ(s->rpn_list, w.statement.rpn_list) << c.what << " " << e.klass << e.number;
        }
        // The directory copy: the control record and the header area.
        std::vector<std::string> ctx = test::read_lines(w.dir.file("KARVEXQN.CTX"));
        ASSERT_EQ(static_cast<long>(ctx.size()), layout->last_header_record) << c.what;
        for (long r = 1; r <= layout->last_header_record; ++r) {
            EXPECT_EQ(ctx[static_cast<std::size_t>(r - 1)], lib.record(r)) << c.what << " record " << r;
        }
    }
}

// The layout example: not-used records at 4 and 7, the note, and the
// diagnostic lines of every step in order.
TEST(AssembleLibrary, LayoutExampleWithDiagnosticLog) {
    test::WriterRun w;
    w.open(true);
    compile(w, {{'D', 1000, 1, 0, 1}, {'D', 1001, 1, 0, 1}, {'D', 1003, 1, 0, 1}, {'L', 1000, 1, 0, 1},
                {'L', 1002, 1, 0, 1}});
    Library lib(w.dir.file("KARVEXQN.RPN"));
    EXPECT_EQ(lib.record(1), line80(" 1003 1002    5    8") + ": ");
    EXPECT_TRUE(records::is_not_used_record(lib.record(4)));
    EXPECT_TRUE(records::is_not_used_record(lib.record(7)));
    EXPECT_EQ(lib.record(6).substr(0, 5), "L1000");
    EXPECT_EQ(lib.record(9), line80(" 1N     S1") + ": ");

    const std::string note = line80(" Line equations - Max Values: 1003 1002 Offsets:    5    8");
    EXPECT_EQ(test::read_file(w.dir.file("KARVEXQN.REP")), note + "\n");
    std::vector<std::string> log = test::read_lines(w.dir.file("DIAG.LOG"));
    ASSERT_EQ(log.size(), 5u + 2u + 1u + 2u + 15u);
    EXPECT_EQ(log[5], " Writing NOT USED at record:      4");
    EXPECT_EQ(log[6], " Writing NOT USED at record:      7");
    EXPECT_EQ(log[7], note);
    EXPECT_EQ(log[8], " Writing LUE to LUD: L1000                   IN        N        6   9  10");
    EXPECT_EQ(log[9].substr(0, 26), " Writing LUE to LUD: L1002");
    EXPECT_EQ(log[9].substr(61), "   8   9  10");
    EXPECT_EQ(log[10], std::string(" Writing LUT to LUD:  1N     S1") + std::string(30, ' ') + "   9  11  10");
    EXPECT_EQ(log[24].substr(61), "  23  11  10");
}

// The diagnostic log changes nothing in the library or the directory copy.
// With it the body lines and the directory copy go record by record; without
// it the file layer copies them in one call each: the two give the same
// files from the same operations on them, in the same order, over enough
// equations that both copies cross the blocks of the files they read and
// write.
TEST(AssembleLibrary, SameLibraryWithAndWithoutTheLog) {
    std::string library[2], directory[2];
    std::vector<std::string> ops[2];
    for (int diag = 0; diag < 2; ++diag) {
        test::WriterRun w;
        w.open(diag == 1);
        std::vector<Eq> eqs = {{'L', 1001, 2, 3, 4}, {'D', 1002, 1, 11, 37}};
        for (int n = 1100; n < 1700; ++n) eqs.push_back({n % 3 == 0 ? 'L' : 'D', n, 1 + n % 9, n % 19, 1 + n % 70});
        compile(w, eqs);
        library[diag] = test::read_file(w.dir.file("KARVEXQN.RPN"));
        directory[diag] = test::read_file(w.dir.file("KARVEXQN.CTX"));
        for (const FileOpRecord& op : w.calls.ops) {
            if (op.name != name_diag) ops[diag].push_back(std::string(file_op_name(op.op)) + " " + op.name);
        }
    }
    EXPECT_EQ(library[0], library[1]);
    EXPECT_EQ(directory[0], directory[1]);
    EXPECT_EQ(ops[0], ops[1]);
    EXPECT_GT(library[0].size(), 4u * (1u << 15));
    EXPECT_GT(directory[0].size(), 1u << 15);
}

TEST(AssembleLibrary, NoEquationGivesTheControlRecordAlone) {
    test::WriterRun w;
    w.open();
    compile(w, {});
    const std::string control = line80("    0    0 -998-1997") + ": ";
    EXPECT_EQ(test::read_file(w.dir.file("KARVEXQN.RPN")), control + "\n");
    EXPECT_EQ(test::read_file(w.dir.file("KARVEXQN.CTX")), "");
    EXPECT_EQ(test::read_file(w.dir.file("KARVEXQN.REP")), line80(" Line equations - Max Values:    0    0 Offsets: -998-1997") + "\n");
}

// A used number whose expression never came (the run has counted its error)
// gets a not-used record in either class, and TMP$EQN is never read there.
TEST(AssembleLibrary, UsedNumberWithoutHeaderRecordIsNotUsed) {
    test::WriterRun w;
    w.open();
    ASSERT_EQ(w.emit('D', 1000, "D1000", 1, 0, 1), Flow::go_on);
    w.header('D', 1001, "NO EXPRESSION");
    ASSERT_EQ(w.emit('L', 1000, "L1000", 1, 0, 1), Flow::go_on);
    w.header('L', 1001, "NO EXPRESSION");
    ASSERT_EQ(w.assemble(), Flow::go_on);
    EXPECT_EQ(w.messages.error_count, 0);
    EXPECT_TRUE(records::is_not_used_record(w.record(w.units.LUD, 3)));
    EXPECT_EQ(w.record(w.units.LUD, 4).substr(0, 5), "L1000");
    EXPECT_TRUE(records::is_not_used_record(w.record(w.units.LUD, 5)));
    int scratch_reads = 0;
    for (const FileOpRecord& op : w.calls.ops) scratch_reads += op.op == FileOp::read && op.name == "TMP$EQN";
    EXPECT_EQ(scratch_reads, 1);
}

// A refused call to the system in any step is a file error that stops the
// run: every call the assembly makes (the handing over of the library's
// records, of TMP$EQN's and TMP$FIL's, the reads of the L headers, the body
// lines and the directory's records, and the lseeks before them) failing in
// turn. A read or its lseek is reported as reading, a write as writing, and
// so are the lseek of a handing over and the rewind that ends TMP$FIL. The directory copy's lines reach the
// system only as the run ends (FileSetTest.WritesRefusedWhenHandedOver...).
TEST(AssembleLibrary, FailedWriteOrReadStopsTheRun) {
    const auto emit_three = [](test::WriterRun& w) {
        ASSERT_EQ(w.emit('D', 1000, "D1000", 1, 0, 1), Flow::go_on);
        ASSERT_EQ(w.emit('D', 1002, "D1002", 1, 0, 1), Flow::go_on);
        ASSERT_EQ(w.emit('L', 1000, "L1000", 1, 0, 1), Flow::go_on);
    };
    for (const bool diag : {false, true}) {
        SCOPED_TRACE(diag ? "with the log" : "without the log");
        std::vector<FileOpRecord> calls;
        std::size_t first = 0;  // the assembly's first call
        {
            test::WriterRun w;
            w.open(diag);
            emit_three(w);
            first = w.calls.ops.size();
            ASSERT_EQ(w.assemble(), Flow::go_on);
            calls = w.calls.ops;
        }
        std::set<std::string> kinds;
        for (std::size_t index = first; index < calls.size(); ++index) {
            const FileOpRecord& call = calls[index];
            if (call.name == name_diag) continue;
            kinds.insert(std::string(file_op_name(call.op)) + " " + call.name);
            SCOPED_TRACE(std::string(file_op_name(call.op)) + " " + call.name + ", call " + std::to_string(index + 1));
            test::WriterRun w;
            w.calls.plan.fail_global_index = static_cast<long>(index) + 1;
            w.calls.plan.global_code = 9;
            w.open(diag);
            emit_three(w);
            EXPECT_EQ(w.assemble(), Flow::run_stop);
            EXPECT_EQ(w.messages.error_count, 1);
            ASSERT_EQ(w.platform.boxes.size(), 1u);
            // TMP$FIL's only lseek is the rewind that ends it, a step of writing.
            const bool writing =
                call.op == FileOp::write ||
                (call.op == FileOp::seek && index + 1 < calls.size() && calls[index + 1].op == FileOp::write) ||
                (call.op == FileOp::seek && call.name == name_body_scratch);
            const std::string line = line80(std::string(" Error ") + (writing ? "writing " : "reading ") + call.name +
                                            ".  Error code=     9");
            EXPECT_EQ(w.platform.boxes[0].text, line);
            std::string report = w.contents(w.units.unit_report, "KARVEXQN.REP");
            ASSERT_GE(report.size(), 81u);
            EXPECT_EQ(report.substr(report.size() - 81), line + "\n");
        }
        // The steps' calls are all among them.
        for (const char* kind : {"write KARVEXQN.RPN", "read KARVEXQN.RPN", "seek KARVEXQN.RPN", "write TMP$EQN",
                                 "read TMP$EQN", "write TMP$FIL", "read TMP$FIL"}) {
            EXPECT_EQ(kinds.count(kind), 1u) << kind;
        }
    }
}

// Record numbers of 10000 or more do not fit the 4 columns of a copy line;
// the record itself still goes to its place.
TEST(AssemblyDiagLines, RecordFieldsAndAsterisks) {
    struct Row {
        long record;
        const char* tail;
    } rows[] = {{9, "   9  11  10"}, {9999, "9999  11  10"}, {10000, "****  11  10"}};
    for (const Row& r : rows) {
        const std::string line(copy_diag_line("LUT", line80(" 0N") + ": ", r.record, 11, 10).view());
        EXPECT_EQ(line.size(), 73u) << r.record;
        EXPECT_EQ(line.substr(61), r.tail) << r.record;
    }
    EXPECT_EQ(not_used_diag_line(123456).view(), " Writing NOT USED at record: 123456");
}

}  // namespace
}  // namespace karvex
