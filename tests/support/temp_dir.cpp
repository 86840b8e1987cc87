/*
 * Gives tests a directory of their own and simple whole-file and shell helpers. TempDir creates
 * the directory and, if asked, enters it; its destructor goes back and deletes the tree. The
 * current directory belongs to the whole process, so entered TempDirs must end in the reverse
 * order of their making.
 */
#include "support/temp_dir.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

namespace karvex::test {

TempDir::TempDir(bool enter) : entered_(enter) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "karvex-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's in tmpl, which is why path_ is taken from it
    // afterwards.
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    if (entered_) {
        previous_ = std::filesystem::current_path().string();
        std::filesystem::current_path(path_);
    }
}

TempDir::~TempDir() {
    // The error_code overloads report failure without throwing filesystem errors out of the
    // destructor.
    std::error_code ec;
    if (entered_) std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as empty; file_exists tells the two apart.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::string content = read_file(path);
    std::size_t start = 0;
    // "a\n\nb\n" gives "a", "" and "b": empty lines are kept, but a final line end adds none.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

int run_command(const std::string& command, std::string* err) {
    std::string full = command;
    std::string err_path;
    if (err != nullptr) {
        char tmpl[] = "/tmp/karvex-stderr-XXXXXX";
        int fd = ::mkstemp(tmpl);
        // Only the unique name is needed; the shell opens the file itself.
        if (fd >= 0) ::close(fd);
        err_path = tmpl;
        full += " 2>" + err_path;
    }
    int status = std::system(full.c_str());
    if (err != nullptr) {
        *err = read_file(err_path);
        std::remove(err_path.c_str());
    }
    if (status == -1) return -1;
    // A shell ended by a signal gives 128 plus its number, so signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace karvex::test
