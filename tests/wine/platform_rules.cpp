// Run under Wine: the shell's own word count, path split and probe message
// against the Windows run-time library's sscanf, _splitpath/_makepath and
// sprintf, on the same inputs. One line per row: "ok|GROUP|INPUT" or
// "FAIL|GROUP|INPUT|platform=...|shell=..." (inputs %-escaped); exit status 1
// when a row fails.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/command_line.hpp"
#include "shell/start_application.hpp"
#include "escape.hpp"
#include "support/recording.hpp"

namespace {

using karvex::wine::escape;

int failures = 0;

void check(const char* group, const std::string& input, const std::string& platform,
           const std::string& shell) {
    if (platform == shell) {
        std::printf("ok|%s|%s\n", group, escape(input).c_str());
    } else {
        ++failures;
        std::printf("FAIL|%s|%s|platform=%s|shell=%s\n", group, escape(input).c_str(),
                    escape(platform).c_str(), escape(shell).c_str());
    }
}

// The "%s %s %s" scan's count of words, 0 for a text without any.
int scanned_words(const std::string& text) {
    std::vector<char> a(text.size() + 1), b(text.size() + 1), c(text.size() + 1);
    int n = std::sscanf(text.c_str(), "%s %s %s", a.data(), b.data(), c.data());
    return n < 0 ? 0 : n;
}

std::string split_and_join(const std::string& path) {
    char drive[_MAX_DRIVE] = {};
    char directory[_MAX_DIR] = {};
    char joined[_MAX_PATH] = {};
    _splitpath(path.c_str(), drive, directory, nullptr, nullptr);
    _makepath(joined, drive, directory, nullptr, nullptr);
    return joined;
}

std::string probe_text(const std::string& path) {
    std::vector<char> text(path.size() + 64);
    std::sprintf(text.data(), "Could not open file %s for reading", path.c_str());
    return text.data();
}

}  // namespace

int main() {
    const std::vector<std::string> texts = {
        "",
        " ",
        " \t\r\n\v\f",
        "one",
        "\"only\" two",
        "\".\\karvexqn.dat\" karvexqn.rpn karvexqn.ctx",
        "a b c d e",
        "\t a\tb\nc",
        "\"dir with blank\\KARVEXQN.DAT\"",
        "a\xa0" "b c",
        "\xff \xfe",
    };
    for (const std::string& t : texts) {
        check("words", t, std::to_string(scanned_words(t)), std::to_string(karvex::count_words(t)));
    }

    const std::vector<std::string> paths = {
        "",
        "KARVEXQN.DAT",
        ".\\karvexqn.dat",
        "Z:\\tmp\\x\\KARVEXQN.DAT",
        "Z:KARVEXQN.DAT",
        "Z:",
        "Z:\\",
        "\\top\\KARVEXQN.DAT",
        "/unix/style/KARVEXQN.DAT",
        "a/b\\c/KARVEXQN.DAT",
        "dir with blank\\KARVEXQN.DAT",
        "ab:\\KARVEXQN.DAT",
        "1:\\x\\KARVEXQN.DAT",
        "\\\\server\\share\\KARVEXQN.DAT",
        "..\\up\\",
        "Z:\\" + std::string(200, 'd') + "\\KARVEXQN.DAT",
    };
    for (const std::string& p : paths) {
        check("directory", p, split_and_join(p), karvex::directory_path_of(p));
        karvex::test::RecordingPlatform recording;
        recording.probe_result = false;
        karvex::probe_source_file(recording, p);
        check("probe", p, probe_text(p), recording.boxes.empty() ? "" : recording.boxes[0].text);
    }
    return failures == 0 ? 0 : 1;
}
