// The reference for peak resident memory: a C++ program that does next to
// nothing, built with the same compiler, flags and run-time library as karvex.
#include <string>

int main(int argc, char** argv) {
    std::string first = argc > 1 ? argv[1] : "";
    return first.size() > 259 ? 1 : 0;
}
