#include "shell/posix_platform.hpp"

#include "io/name_case.hpp"

#include <filesystem>

#include <unistd.h>

namespace karvex {

std::string posix_path(const std::string& path) {
    std::string out = path;
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

void PosixPlatform::show_box(const std::string& text, const std::string& caption, BoxKind kind) {
    (void)kind;
    std::fprintf(out_, "[%s] %s\n", caption.c_str(), text.c_str());
    std::fflush(out_);
}

bool PosixPlatform::change_directory(const std::string& path) {
    return ::chdir(posix_path(path).c_str()) == 0;
}

// The probe follows the compiler's rule for names: when no file of exactly
// that name exists, the one file whose name matches it without regard to
// case is taken.
bool PosixPlatform::can_open_for_reading(const std::string& path) {
    std::string p = posix_path(path);
    if (std::FILE* f = std::fopen(p.c_str(), "r")) {
        std::fclose(f);
        return true;
    }
    if (p.empty()) return false;
    std::filesystem::path fp(p);
    std::string dir = fp.has_parent_path() ? fp.parent_path().string() : std::string(".");
    std::string match = find_unique_case_match(dir, fp.filename().string());
    if (match.empty()) return false;
    if (std::FILE* f = std::fopen(match.c_str(), "r")) {
        std::fclose(f);
        return true;
    }
    return false;
}

}  // namespace karvex
