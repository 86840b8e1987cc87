// Test support for the library writer: a run over a fresh directory with its
// file set open, header cards and compiled statements filled in by hand the
// way the card loop and the expression compiler leave them. Make one per
// case: the fault plan counts operations over the file layer's life.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/emit_equation.hpp"
#include "library/records.hpp"
#include "compiler/file_set.hpp"
#include "support/run_fixture.hpp"

namespace karvex::test {

struct WriterRun : RunFixture {
    // Opens the file set; with `diag` the diagnostic log is on.
    void open(bool diag = false) {
        put("KARVEXQN.DAT", "");
        if (diag) put("DIAG.FIL", "");
        ASSERT_EQ(open_file_set(*run), Flow::go_on);
    }

    // What parsing a header card leaves behind.
    void header(char klass, long number, const std::string& name) {
        HeaderState& h = run->header;
        NumberBook& book = run->numbers;
        h.seen = true;
        h.equation_number = number;
        h.equation_class = klass;
        h.record_number = number - 998;
        h.fields = HeaderFields{};
        h.fields.name = name;
        h.fields.name.resize(24, ' ');
        auto index = static_cast<std::size_t>(number);
        if (klass == 'D') {
            book.d_used[index] = 1;
            book.highest_d = std::max(book.highest_d, number);
            h.destination = Destination::library;
        } else {
            book.l_used[index] = 1;
            book.highest_l = std::max(book.highest_l, number);
            h.destination = Destination::header_scratch;
        }
    }

    // A compiled statement with numbered symbols, constants and codes.
    void statement(int symbols, int constants, int codes) {
        CompiledStatement& s = run->statement;
        s.clear();
        s.symbol_count = symbols;
        for (int i = 0; i < symbols; ++i) s.symbol_list[static_cast<std::size_t>(i)] = pad8("S" + std::to_string(i + 1));
        s.constant_count = constants;
        for (int i = 0; i < constants; ++i) s.constant_list[static_cast<std::size_t>(i)] = pad8(std::to_string(i + 1) + ".5");
        s.rpn_count = codes;
        for (int i = 0; i < codes; ++i) s.rpn_list[static_cast<std::size_t>(i)] = 81 + i % 9;
    }

    // A header card and its compiled statement, emitted.
    Flow emit(char klass, long number, const std::string& name, int symbols, int constants, int codes) {
        header(klass, number, name);
        statement(symbols, constants, codes);
        return emit_equation(*run);
    }

    static std::string pad8(std::string s) {
        s.resize(8, ' ');
        return s;
    }

    // The lines of a file of the run, after its buffered data is on disk.
    std::vector<std::string> lines(int unit, const std::string& name) {
        files.flush(unit);
        return read_lines(dir.file(name));
    }

    // Record n of a direct file of the run, read through the file layer.
    std::string record(int unit, long n) {
        std::string text;
        EXPECT_EQ(files.read_record(unit, n, text), 0) << "record " << n;
        return text;
    }
};

}  // namespace karvex::test
