// The bundled example source compiles into a library in which a reader
// finds every equation by class and number, the way the consuming program
// does: the control record, the header record by the record-number rules,
// and the body lines through body_offset.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/records.hpp"
#include "io/file_layer.hpp"
#include "support/temp_dir.hpp"

namespace karvex {
namespace {

namespace fs = std::filesystem;

struct SourceHeader {
    char klass;
    long number;
    std::string name;  // columns 8-31 as the header record holds it
};

TEST(LibraryExample, EveryEquationIsFoundByClassAndNumber) {
    test::TempDir dir;
    fs::copy_file(fs::path(KARVEX_EXAMPLES) / "KARVEXQN.DAT", fs::path(dir.path()) / "KARVEXQN.DAT");
    std::string boxes;
    ASSERT_EQ(test::run_command(std::string("'") + KARVEX_BINARY + "' '\"./KARVEXQN.DAT\"' a b", &boxes), 0);
    EXPECT_EQ(boxes, "");
    ASSERT_FALSE(test::file_exists("KARVEXQN.ERR")) << test::read_file("KARVEXQN.REP");

    // The header cards of the source; the report holds their notes and the
    // assembly note, and no warning.
    std::vector<SourceHeader> headers;
    long highest[2] = {0, 0};
    for (const std::string& card : test::read_lines("KARVEXQN.DAT")) {
        if (card.size() < 6 || card[0] == '*' || card[5] != 'D') continue;
        std::string name = card.size() > 7 ? card.substr(7, 25) : "";
        name = name.substr(0, name.find_last_not_of(' ') + 1);
        name.resize(24, ' ');
        headers.push_back({card[0], std::stol(card.substr(1, 4)), name});
        long& h = highest[card[0] == 'L'];
        h = std::max(h, headers.back().number);
    }
    ASSERT_GE(headers.size(), 30u);
    std::vector<std::string> report = test::read_lines("KARVEXQN.REP");
    ASSERT_EQ(report.size(), headers.size() + 1);
    for (std::size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(report[i].substr(0, 13), " Processing: ") << report[i];
    EXPECT_EQ(report.back().substr(0, 29), " Line equations - Max Values:");

    FileLayer files;
    ASSERT_EQ(files.open(1, "KARVEXQN.RPN", OpenStatus::old_file, Organisation::direct, records::record_width), 0);
    auto record = [&](long n) {
        std::string text;
        EXPECT_EQ(files.read_record(1, n, text), 0) << "record " << n;
        return text;
    };
    auto layout = records::parse_control_record(record(1));
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->highest_d, highest[0]);
    EXPECT_EQ(layout->highest_l, highest[1]);

    std::vector<bool> found(static_cast<std::size_t>(layout->last_header_record + 1), false);
    long body_lines = 0;
    for (const SourceHeader& h : headers) {
        const std::string which = std::string(1, h.klass) + std::to_string(h.number);
        const long at = records::header_record_of(*layout, h.klass, h.number);
        ASSERT_GT(at, 1) << which;
        found[static_cast<std::size_t>(at)] = true;
        auto header = records::parse_header_record(record(at));
        ASSERT_TRUE(header.has_value()) << which;
        EXPECT_EQ(header->fields.name, h.name) << which;
        std::vector<std::string> body;
        for (int k = 0; k < header->body_record_count; ++k) {
            body.push_back(record(records::body_record(*layout, header->body_offset + k)));
        }
        auto statement = records::parse_body(body);
        ASSERT_TRUE(statement.has_value()) << which;
        EXPECT_GT(statement->rpn_count, 0) << which;
        body_lines += header->body_record_count;
    }
    // Every other header record is a not-used record, and the body area
    // holds exactly the lines of the equations.
    for (long r = 2; r <= layout->last_header_record; ++r) {
        if (!found[static_cast<std::size_t>(r)]) {
            EXPECT_TRUE(records::is_not_used_record(record(r))) << r;
        }
    }
    std::string past;
    EXPECT_EQ(files.read_record(1, records::body_record(*layout, body_lines), past), 0);
    EXPECT_NE(files.read_record(1, records::body_record(*layout, body_lines + 1), past), 0);
}

}  // namespace
}  // namespace karvex
