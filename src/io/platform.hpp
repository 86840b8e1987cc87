// The seam between the compiler and the operating system's user interface.
// The console program and the Windows program each pass a real one; tests
// pass a recording one.
#pragma once

#include <string>

namespace karvex {

enum class BoxKind {
    plain,           // MB_OK without an icon, no owner window
    error,           // MB_ICONERROR, no owner window
    error_at_focus,  // MB_ICONERROR, owned by the window that has the focus
};

class Platform {
public:
    virtual ~Platform() = default;
    // Shows a modal box and returns when it is dismissed.
    virtual void show_box(const std::string& text, const std::string& caption, BoxKind kind) = 0;
    // Makes `path` the current directory; false when that fails.
    virtual bool change_directory(const std::string& path) = 0;
    // Opens the file for reading and closes it again; false when it cannot
    // be opened.
    virtual bool can_open_for_reading(const std::string& path) = 0;
    // Takes the lock that lets one run at a time work in the current
    // directory, held until the process ends (so a killed run leaves none
    // behind); false when another run holds it.
    virtual bool lock_directory() { return true; }
    // Creates the hidden window of the shell; false when that fails.
    virtual bool create_hidden_window() { return true; }
    // Dispatches every waiting window message without waiting for more.
    virtual void drain_messages() {}
    // Posts the quit message with exit code 0.
    virtual void post_quit() {}
};

}  // namespace karvex
