// karvex-lib: reads, checks, lists, shows and evaluates a compiled equation
// library.
#include <iostream>
#include <string>
#include <vector>

#include "common/tool_output.hpp"
#include "karvex_lib/tool.hpp"

int main(int argc, char** argv) {
    karvex::tools::StandardOutput out("karvex-lib");
    std::vector<std::string> words(argv + 1, argv + argc);
    const int status = karvex::libtool::run_tool(words, out.stream(), std::cerr);
    return out.finish(status, std::cerr);
}
