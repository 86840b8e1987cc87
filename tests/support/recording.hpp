// Test support: a platform and a reporter that record what they are given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/platform.hpp"
#include "io/reporter.hpp"

namespace karvex::test {

// One message box as shown. Equality covers all three fields, so a test can compare whole boxes.
struct Box {
    std::string text;
    std::string caption;
    BoxKind kind;
    bool operator==(const Box& o) const { return text == o.text && caption == o.caption && kind == o.kind; }
};

// Stands in for the platform without touching the system. Each call with a settable result returns
// the matching flag below; all start as success, and a test clears one to play a refusal. The
// lists and counters are filled before the result is returned, so refused calls show up in them
// too.
class RecordingPlatform : public Platform {
public:
    std::vector<Box> boxes;
    std::vector<std::string> directories;  // change_directory calls
    std::vector<std::string> probes;
    bool probe_result = true;
    bool chdir_result = true;
    bool window_result = true;
    bool lock_result = true;
    int locks = 0;   // lock_directory calls
    int drains = 0;
    int quits = 0;

    void show_box(const std::string& text, const std::string& caption, BoxKind kind) override {
        boxes.push_back({text, caption, kind});
    }
    bool change_directory(const std::string& path) override {
        directories.push_back(path);
        return chdir_result;
    }
    bool can_open_for_reading(const std::string& path) override {
        probes.push_back(path);
        return probe_result;
    }
    bool lock_directory() override {
        ++locks;
        return lock_result;
    }
    bool create_hidden_window() override { return window_result; }
    void drain_messages() override { ++drains; }
    void post_quit() override { ++quits; }
};

struct Reported {
    bool error;
    std::string line;  // blank-filled to 80
};

// Notes and errors go into one list, which keeps their order relative to each other; errors counts
// just the second kind.
class RecordingReporter : public Reporter {
public:
    std::vector<Reported> lines;
    int errors = 0;
    void write_note(std::string_view line) override { lines.push_back({false, message_line(line).str()}); }
    void write_error(std::string_view line) override {
        ++errors;
        lines.push_back({true, message_line(line).str()});
    }
};

// The text blank-filled to 80 characters, as a message or body line.
inline std::string line80(const std::string& text) {
    std::string s = text;
    // resize also cuts, so a text longer than 80 characters loses its end.
    s.resize(80, ' ');
    return s;
}

}  // namespace karvex::test
