// Test support for the library writer: the library's files opened straight
// through the file layer in a fresh directory, with no file set and no card
// loop, and equation headers and compiled statements made by hand the way
// the header parser and the expression compiler leave them. Make one per
// case: the fault plan counts operations over the file layer's life.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/file_layer.hpp"
#include "io/messages.hpp"
#include "io/units.hpp"
#include "library/assemble_library.hpp"
#include "library/emit_equation.hpp"
#include "library/library_files.hpp"
#include "library/number_book.hpp"
#include "library/records.hpp"
#include "library/writer_state.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/recording.hpp"
#include "support/temp_dir.hpp"

namespace karvex::test {

struct WriterRun {
    TempDir dir;
    RecordingPlatform platform;
    FaultySystemCalls calls;
    FileLayer files{platform_line_end, calls};
    Units units;
    Messages messages{files, units, platform};
    LibraryFiles library{files, units, messages};
    NumberBook numbers;
    WriterState writer;
    CompiledStatement statement;

    // Opens the report, an empty error file, the library, the directory copy
    // and both scratch files; with `diag` the diagnostic log too. `faults`
    // become the plan of the calls to the system, before the first.
    void open(bool diag = false, std::vector<Fault> faults = {}) {
        calls.plan.faults = std::move(faults);
        ASSERT_EQ(files.open(units.unit_error, name_error, OpenStatus::new_file, Organisation::sequential), 0);
        ASSERT_EQ(files.close(units.unit_error, Disposition::keep), 0);
        ASSERT_EQ(files.open(units.unit_report, name_report, OpenStatus::new_file, Organisation::sequential), 0);
        ASSERT_EQ(files.open(units.LUD, name_library, OpenStatus::new_file, Organisation::direct,
                             records::record_width), 0);
        ASSERT_EQ(files.open(units.unit_directory, name_directory, OpenStatus::new_file, Organisation::sequential), 0);
        ASSERT_EQ(files.open(units.LUT, name_body_scratch, OpenStatus::new_file, Organisation::sequential), 0);
        ASSERT_EQ(files.open(units.LUE, name_header_scratch, OpenStatus::new_file, Organisation::direct,
                             records::record_width), 0);
        if (diag) {
            ASSERT_EQ(files.open(units.unit_diag, name_diag, OpenStatus::unknown, Organisation::sequential), 0);
            units.diag_enabled = true;
        }
    }

    // What parsing a header card leaves behind: the equation's header, and
    // its number in the number book.
    EquationHeader header(char klass, long number, const std::string& name) {
        EquationHeader h;
        h.equation_class = klass;
        h.equation_number = number;
        h.fields.name = name;
        numbers.note(klass, number);
        return h;
    }

    // A compiled statement with numbered symbols, constants and codes.
    void fill(int symbols, int constants, int codes) {
        CompiledStatement& s = statement;
        s.clear();
        s.symbol_count = symbols;
        for (int i = 0; i < symbols; ++i) s.symbol_list[static_cast<std::size_t>(i)] = "S" + std::to_string(i + 1);
        s.constant_count = constants;
        for (int i = 0; i < constants; ++i) {
            s.constant_list[static_cast<std::size_t>(i)] = std::to_string(i + 1) + ".5";
        }
        s.rpn_count = codes;
        for (int i = 0; i < codes; ++i) s.rpn_list[static_cast<std::size_t>(i)] = 81 + i % 9;
    }

    Flow emit(const EquationHeader& h) { return emit_equation(h, statement, writer, library); }

    // A header card and its compiled statement, emitted.
    Flow emit(char klass, long number, const std::string& name, int symbols, int constants, int codes) {
        const EquationHeader h = header(klass, number, name);
        fill(symbols, constants, codes);
        return emit(h);
    }

    Flow assemble() { return assemble_library(numbers, writer, library); }

    // Every file closed and kept, so that another reader sees all of it.
    void close_all() {
        for (int unit : {units.unit_report, units.LUD, units.unit_directory, units.LUT, units.LUE, units.unit_diag}) {
            EXPECT_EQ(files.close(unit, Disposition::keep), 0) << "unit " << unit;
        }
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

    // The whole of a file of the run, after its buffered data is on disk.
    std::string contents(int unit, const std::string& name) {
        files.flush(unit);
        return read_file(dir.file(name));
    }
};

}  // namespace karvex::test
