// Run under Wine: the shell's own word count, path split and probe message
// against the Windows run-time library's sscanf, _splitpath/_makepath and
// sprintf, on the same inputs; and the directory lock of the Windows
// program's platform, taken by two threads as by two runs. One line per row: "ok|GROUP|INPUT" or
// "FAIL|GROUP|INPUT|platform=...|shell=..." (inputs %-escaped); exit status 1
// when a row fails.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/command_line.hpp"
#include "shell/start_application.hpp"
#include "shell/win32_platform.hpp"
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

// Whether a fresh platform takes the lock of the current directory on a
// thread of its own: the mutex belongs to the thread that holds it, as it
// belongs to the process of a run.
std::string lock_on_another_thread() {
    struct Attempt {
        bool taken = false;
    } attempt;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID data) -> DWORD {
            karvex::Win32Platform platform(nullptr);
            static_cast<Attempt*>(data)->taken = platform.lock_directory();
            return 0;
        },
        &attempt, 0, nullptr);
    if (thread == nullptr) return "no thread";
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return attempt.taken ? "taken" : "refused";
}

// The lock of a directory held here refuses every other holder, whatever
// spelling of the path leads there, and leaves another directory free.
void check_directory_lock() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string top = std::string(temp) + "karvex-lock-" + std::to_string(GetCurrentProcessId());
    const std::string jobs = top + "\\jobs", other = top + "\\other";
    CreateDirectoryA(top.c_str(), nullptr);
    CreateDirectoryA(jobs.c_str(), nullptr);
    CreateDirectoryA(other.c_str(), nullptr);
    karvex::Win32Platform holder(nullptr);
    SetCurrentDirectoryA(jobs.c_str());
    check("lock", "the run holding it", "taken", holder.lock_directory() ? "taken" : "refused");
    check("lock", "a second run in the directory", "refused", lock_on_another_thread());
    SetCurrentDirectoryA(other.c_str());
    check("lock", "a run in another directory", "taken", lock_on_another_thread());
    SetCurrentDirectoryA((other + "\\..\\JOBS").c_str());
    check("lock", "a second run through another spelling", "refused", lock_on_another_thread());
    SetCurrentDirectoryA(temp);
    RemoveDirectoryA(other.c_str());
    RemoveDirectoryA(jobs.c_str());
    RemoveDirectoryA(top.c_str());
}

}  // namespace

int main() {
    check_directory_lock();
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
