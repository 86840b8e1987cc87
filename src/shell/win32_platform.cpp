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

// A handle on the directory that shares everything, so that no other
// program's work in it is hindered: it only tells which directory this is.
// Where the directory cannot be told, or the mutex made, the run goes on
// without the lock, as it did before there was one; only a mutex held by
// another run refuses it. The handle of the mutex stays open until the
// process ends; a run that ends without releasing it leaves it abandoned,
// which the next run takes as free.
bool Win32Platform::lock_directory() {
    if (lock_ != nullptr) return true;
    HANDLE directory = CreateFileA(".", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE) return true;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL known = GetFileInformationByHandle(directory, &info);
    CloseHandle(directory);
    if (known == 0) return true;
    char name[96];
    std::snprintf(name, sizeof name, "Global\\KarVexRun-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(info.dwVolumeSerialNumber), static_cast<unsigned long>(info.nFileIndexHigh),
                  static_cast<unsigned long>(info.nFileIndexLow));
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    if (mutex == nullptr) return true;
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        lock_ = mutex;
        return true;
    }
    CloseHandle(mutex);
    return waited != WAIT_TIMEOUT;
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
