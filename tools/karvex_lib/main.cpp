// karvex-lib: reads, checks, lists, shows and evaluates a compiled equation
// library.
#include <iostream>
#include <string>
#include <vector>

#include "karvex_lib/tool.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    return karvex::libtool::run_tool(words, std::cout, std::cerr);
}
