// karvex-lint: checks KarVex equation sources before they are compiled.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define KARVEX_ISATTY _isatty
#define KARVEX_FILENO _fileno
#else
#include <unistd.h>
#define KARVEX_ISATTY isatty
#define KARVEX_FILENO fileno
#endif

#include "common/tool_output.hpp"
#include "karvex_lint/tool.hpp"

int main(int argc, char** argv) {
    karvex::tools::StandardOutput out("karvex-lint");
    try {
        // The program's own name is left out; without arguments the range is empty and so is the
        // list.
        std::vector<std::string> words(argv + 1, argv + argc);
        karvex::lint::Terminal terminal;
        terminal.is_terminal = KARVEX_ISATTY(KARVEX_FILENO(stdout)) != 0;
        const char* no_color = std::getenv("NO_COLOR");
        // An empty NO_COLOR counts as not set: "NO_COLOR=" leaves the flag false, "NO_COLOR=1"
        // makes it true.
        terminal.no_color = no_color != nullptr && no_color[0] != '\0';
        return out.finish(karvex::lint::run_tool(words, out.stream(), std::cerr, terminal), std::cerr);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler must come first; the fixed text
        // needs no string to be built when memory is short.
        std::cerr << "karvex-lint: out of memory\n";
        return 2;
    } catch (const std::exception& e) {
        // Memory or the streams failing: one line, and the status of trouble.
        std::cerr << "karvex-lint: " << e.what() << "\n";
        return 2;
    }
}
