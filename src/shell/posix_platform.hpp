// The Linux console program's platform: a box is one line on standard error,
// "[caption] text"; the run does not wait.
#pragma once

#include <cstdio>

#include "io/platform.hpp"

namespace karvex {

class PosixPlatform : public Platform {
public:
    explicit PosixPlatform(std::FILE* out = stderr) : out_(out) {}
    void show_box(const std::string& text, const std::string& caption, BoxKind kind) override;
    bool change_directory(const std::string& path) override;
    bool can_open_for_reading(const std::string& path) override;

private:
    std::FILE* out_;
};

// A path as the Windows caller wrote it, with "\" read as "/".
std::string posix_path(const std::string& path);

}  // namespace karvex
