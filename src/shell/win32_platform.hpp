// The Windows program's platform: the hidden window of the shell, its
// message queue and the system's message boxes.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "io/platform.hpp"

namespace karvex {

// The class of the shell's hidden window.
inline constexpr const char* shell_class_name = "KarVexClass";

class Win32Platform : public Platform {
public:
    explicit Win32Platform(HINSTANCE instance) : instance_(instance) {}

    void show_box(const std::string& text, const std::string& caption, BoxKind kind) override;
    bool change_directory(const std::string& path) override;
    bool can_open_for_reading(const std::string& path) override;
    // A named mutex of the current directory, named by the directory's
    // volume and file index, so that every spelling of its path and every
    // source put in it by a rename meet the same one; the system releases it
    // when the process ends.
    bool lock_directory() override;
    bool create_hidden_window() override;
    void drain_messages() override;
    void post_quit() override;

private:
    HINSTANCE instance_;
    HWND window_ = nullptr;
    HANDLE lock_ = nullptr;
};

}  // namespace karvex
