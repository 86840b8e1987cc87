// The Windows test driver: starts the program once per case with an exact
// command line, answers every message box the program shows and writes a
// transcript of what it saw.
//
//     driver.exe PROGRAM CASES TRANSCRIPT
//
// CASES holds one case a line: NAME <tab> WORKING-DIRECTORY <tab> ARGUMENTS,
// the arguments %-escaped (%XX for a byte). The program is started with the
// command line "PROGRAM" ARGUMENTS (one blank between, none when the
// arguments are empty), in the working directory.
//
// The transcript has, for each case, the lines
//     case|NAME
//     window|COUNT|SHOWN|OVERLAPPED|CLASS-STYLE|TITLE   at the first box
//     box|ICON|BUTTONS|OWNER|CAPTION|TEXT      one per box, in order
//     exit|STATUS                               or timeout|, or start-failed|CODE
// The window line describes the program's windows of class "KarVexClass":
// their count and, of the first, hidden or shown, overlapped or not (all bits
// of WS_OVERLAPPEDWINDOW), the class style and the title.
// ICON is icon or none; BUTTONS the visible buttons (ok, cancel, ...);
// OWNER none or the class name of the owner window; CAPTION and TEXT
// %-escaped for '%', '|', control characters and bytes past 0x7e.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "escape.hpp"

namespace {

using karvex::wine::escape;
using karvex::wine::unescape;

constexpr DWORD poll_milliseconds = 10;
// A hang guard, not a measure: a case that has not ended by then is stopped.
constexpr DWORD case_deadline_milliseconds = 60000;

struct Case {
    std::string name;
    std::string directory;
    std::string arguments;
};

bool read_cases(const char* path, std::vector<Case>& cases) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::size_t first = line.find('\t');
        std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos) return false;
        cases.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                         unescape(line.substr(second + 1))});
    }
    return true;
}

std::string window_text(HWND window) {
    if (window == nullptr) return "";
    int length = GetWindowTextLengthA(window);
    std::vector<char> buffer(static_cast<std::size_t>(length) + 2, '\0');
    int got = GetWindowTextA(window, buffer.data(), length + 1);
    return std::string(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
}

std::string class_of(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct DialogSearch {
    DWORD process_id;
    HWND found;
};

BOOL CALLBACK find_dialog(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<DialogSearch*>(data);
    DWORD owner_process = 0;
    GetWindowThreadProcessId(window, &owner_process);
    if (owner_process == search->process_id && IsWindowVisible(window) &&
        class_of(window) == "#32770") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND visible_dialog_of(DWORD process_id) {
    DialogSearch search{process_id, nullptr};
    EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct BoxParts {
    HICON icon = nullptr;
    std::vector<int> buttons;
};

BOOL CALLBACK collect_parts(HWND child, LPARAM data) {
    auto* parts = reinterpret_cast<BoxParts*>(data);
    if (!IsWindowVisible(child)) return TRUE;
    std::string cls = class_of(child);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    if (cls == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
        HICON icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        if (icon != nullptr) parts->icon = icon;
    } else if (cls == "Button") {
        parts->buttons.push_back(GetDlgCtrlID(child));
    }
    return TRUE;
}

std::string button_name(int id) {
    switch (id) {
        case IDOK: return "ok";
        case IDCANCEL: return "cancel";
        case IDABORT: return "abort";
        case IDRETRY: return "retry";
        case IDIGNORE: return "ignore";
        case IDYES: return "yes";
        case IDNO: return "no";
        default: return std::to_string(id);
    }
}

// One line for the box: its icon, buttons, owner, caption and the text of its
// static control 65535.
std::string describe_box(HWND dialog) {
    BoxParts parts;
    EnumChildWindows(dialog, collect_parts, reinterpret_cast<LPARAM>(&parts));
    // An icon handle belongs to the process that loaded it, so which icon it
    // is cannot be read from here: only whether the box shows one.
    std::string icon = parts.icon != nullptr ? "icon" : "none";
    std::string buttons;
    for (int id : parts.buttons) buttons += (buttons.empty() ? "" : ",") + button_name(id);
    HWND owner = GetWindow(dialog, GW_OWNER);
    std::string owner_name = owner == nullptr ? "none" : class_of(owner);
    return "box|" + icon + "|" + buttons + "|" + escape(owner_name) + "|" +
           escape(window_text(dialog)) + "|" + escape(window_text(GetDlgItem(dialog, 65535)));
}

struct WindowSearch {
    DWORD process_id;
    std::vector<HWND> found;
};

BOOL CALLBACK find_shell_windows(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner_process = 0;
    GetWindowThreadProcessId(window, &owner_process);
    if (owner_process == search->process_id && class_of(window) == "KarVexClass") {
        search->found.push_back(window);
    }
    return TRUE;
}

// One line for the program's own windows of class "KarVexClass": how many,
// and of the first whether it is visible, whether it has every
// WS_OVERLAPPEDWINDOW bit, its class style and its title.
std::string describe_shell_window(DWORD process_id) {
    WindowSearch search{process_id, {}};
    EnumWindows(find_shell_windows, reinterpret_cast<LPARAM>(&search));
    std::string line = "window|" + std::to_string(search.found.size());
    if (search.found.empty()) return line;
    HWND window = search.found.front();
    LONG style = GetWindowLongA(window, GWL_STYLE);
    line += IsWindowVisible(window) ? "|shown" : "|hidden";
    line += (style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW ? "|overlapped" : "|not-overlapped";
    line += "|" + std::to_string(GetClassLongA(window, GCL_STYLE));
    return line + "|" + escape(window_text(window));
}

void wait_until_gone(HWND dialog, DWORD deadline) {
    while (IsWindow(dialog) && IsWindowVisible(dialog) && GetTickCount() < deadline) {
        Sleep(poll_milliseconds);
    }
}

// Runs one case and appends its lines to the transcript.
void run_case(const std::string& program, const Case& c, std::ostringstream& out) {
    out << "case|" << c.name << "\n";
    std::string command_line = "\"" + program + "\"";
    if (!c.arguments.empty()) command_line += " " + c.arguments;
    std::vector<char> command(command_line.begin(), command_line.end());
    command.push_back('\0');

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        c.directory.c_str(), &startup, &process)) {
        out << "start-failed|" << GetLastError() << "\n";
        return;
    }
    DWORD deadline = GetTickCount() + case_deadline_milliseconds;
    bool ended = false;
    bool window_seen = false;
    while (GetTickCount() < deadline) {
        ended = WaitForSingleObject(process.hProcess, poll_milliseconds) == WAIT_OBJECT_0;
        HWND dialog = visible_dialog_of(process.dwProcessId);
        if (dialog != nullptr) {
            if (!window_seen) out << describe_shell_window(process.dwProcessId) << "\n";
            window_seen = true;
            out << describe_box(dialog) << "\n";
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            wait_until_gone(dialog, deadline);
            continue;
        }
        if (ended) break;
    }
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        out << "timeout|\n";
    } else {
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        out << "exit|" << status << "\n";
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: driver PROGRAM CASES TRANSCRIPT\n");
        return 2;
    }
    std::vector<Case> cases;
    if (!read_cases(argv[2], cases)) {
        std::fprintf(stderr, "driver: cannot read the cases in %s\n", argv[2]);
        return 2;
    }
    std::ostringstream out;
    for (const Case& c : cases) run_case(argv[1], c, out);
    std::ofstream file(argv[3], std::ios::binary);
    file << out.str();
    return file ? 0 : 2;
}
