// The Windows program: a GUI program that registers its window class, creates
// one hidden window, runs one compilation and leaves through its message
// loop; exit status 0 in every case.
#include "compiler/compiler_main.hpp"
#include "shell/start_application.hpp"
#include "shell/win32_platform.hpp"

namespace {

// The window procedure of the hidden window: WM_DESTROY posts the quit
// message, everything else has the default handling.
LRESULT CALLBACK shell_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Registers "KarVexClass": CS_HREDRAW | CS_VREDRAW, no extra bytes, the
// system's application icon and arrow cursor, COLOR_WINDOW + 1, no menu.
bool register_shell_class(HINSTANCE instance) {
    WNDCLASSA window_class = {};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = shell_window_procedure;
    window_class.cbClsExtra = 0;
    window_class.cbWndExtra = 0;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    window_class.lpszMenuName = nullptr;
    window_class.lpszClassName = karvex::shell_class_name;
    return RegisterClassA(&window_class) != 0;
}

// shell_entry: registration, the start of the application, then the message
// loop until the quit message, whose wParam is the exit status.
int shell_entry(HINSTANCE instance, HINSTANCE previous, LPSTR argument_text, int show_mode) {
    (void)show_mode;
    if (previous == nullptr && !register_shell_class(instance)) return 0;

    karvex::Win32Platform platform(instance);
    if (!karvex::start_application(platform, argument_text != nullptr ? argument_text : "",
                                   [](karvex::Platform& p) { karvex::compiler_main(p); })) {
        return 0;
    }

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR argument_text, int show_mode) {
    return shell_entry(instance, previous, argument_text, show_mode);
}
