// Test support: a fresh temporary directory, made current for the test's
// life, and whole-file reads and writes.
#pragma once

#include <string>
#include <vector>

namespace karvex::test {

class TempDir {
public:
    // Makes a new directory under the system's temporary folder; when
    // `enter` is set it becomes the current directory until destruction.
    explicit TempDir(bool enter = true);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;
    bool entered_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);
// The lines of a text file, without their line ends ("\n" or "\r\n").
std::vector<std::string> read_lines(const std::string& path);

// Runs a command through the shell; returns its exit status, and what it
// wrote to standard error in `err` when given.
int run_command(const std::string& command, std::string* err = nullptr);

}  // namespace karvex::test
