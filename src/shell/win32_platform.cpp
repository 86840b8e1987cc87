#include "shell/win32_platform.hpp"

#include <cstdio>

#include <direct.h>

namespace karvex {

namespace {

// The shell's boxes have no owner; the compiler's own boxes belong to the
// window that has the keyboard focus.
HWND box_owner(BoxKind kind) { return kind == BoxKind::error_at_focus ? GetFocus() : nullptr; }

UINT box_type(BoxKind kind) {
    switch (kind) {
        case BoxKind::plain: return MB_OK;
        case BoxKind::error:
        case BoxKind::error_at_focus: return MB_OK | MB_ICONERROR;
    }
    return MB_OK;
}

}  // namespace

void Win32Platform::show_box(const std::string& text, const std::string& caption, BoxKind kind) {
    MessageBoxA(box_owner(kind), text.c_str(), caption.c_str(), box_type(kind));
}

bool Win32Platform::change_directory(const std::string& path) { return _chdir(path.c_str()) != -1; }

bool Win32Platform::can_open_for_reading(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// The hidden window: extended style 0, no title, WS_OVERLAPPEDWINDOW, at
// (0, 0) with width and height 0, no parent and no menu. It is never shown.
bool Win32Platform::create_hidden_window() {
    window_ = CreateWindowExA(0, shell_class_name, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr,
                              nullptr, instance_, nullptr);
    return window_ != nullptr;
}

// Dispatches every message waiting for any window of the thread, without
// waiting for more.
void Win32Platform::drain_messages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void Win32Platform::post_quit() { PostQuitMessage(0); }

}  // namespace karvex
