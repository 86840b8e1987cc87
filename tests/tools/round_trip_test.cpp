// Round trip: for every equation of the bundled example, of the end-to-end
// decks and of the binding source, compiling the infix that show prints
// gives the same symbol, constant and RPN records as the library holds.
#include <gtest/gtest.h>

#include <sstream>

#include "karvex_lib/decompile.hpp"
#include "karvex_lib/library_file.hpp"
#include "tools/lib_test_support.hpp"
#include "tools/sources.hpp"

namespace karvex::test {
namespace {

using libtool::Entry;
using libtool::EntryState;

// The infix lines of show's text output, in order.
std::vector<std::string> printed_infix(const std::string& out) {
    std::vector<std::string> texts;
    std::istringstream in(out);
    const std::string label = "  infix           ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(label, 0) == 0) texts.push_back(line.substr(label.size()));
    }
    return texts;
}

TEST(RoundTrip, CompilingTheInfixShowPrintsGivesTheSameRecords) {
    const auto sources = all_sources();
    int equations = 0;
    for (const auto& [name, source] : sources) {
        TempDir dir;
        if (!compile_source(source)) continue;  // a failed run keeps no library
        const std::string bytes = read_file("KARVEXQN.RPN");
        libtool::MemoryBytes library_bytes(bytes);
        const libtool::Library library(library_bytes);
        std::vector<std::string> ids{"show"};
        std::vector<std::string> infixes;
        for (const libtool::EquationId& id : library.header_ids()) {
            const Entry e = *library.find(id);
            if (e.state == EntryState::not_used) continue;
            const std::string who = name + " " + e.id.text();
            ASSERT_EQ(e.state, EntryState::equation) << who;
            ids.push_back(e.id.text());
            const std::optional<libtool::Infix> infix = libtool::write_infix(e.body);
            ASSERT_TRUE(infix.has_value()) << who;
            // Every text fits the 144 positions of two cards.
            ASSERT_LE(infix->text.size(), 144u) << who << ": " << infix->text;
            infixes.push_back(infix->text.empty() ? "(empty: no codes)" : infix->text);
            int errors = 0;
            const std::vector<std::string> again = emitted_body_records(compile_infix(infix->text, &errors));
            EXPECT_EQ(errors, 0) << who << ": " << infix->text;
            std::vector<std::string> held;
            for (long r = 0; r < e.header.body_record_count; ++r)
                held.push_back(library.record(e.first_body_record + r).value_or(""));
            EXPECT_EQ(again, held) << who << ": " << infix->text;
            ++equations;
        }
        // What the program prints is that text.
        if (ids.size() > 1) {
            EXPECT_EQ(printed_infix(run_lib(ids).out), infixes) << name;
        }
    }
    EXPECT_GT(equations, 60);
}

}  // namespace
}  // namespace karvex::test
