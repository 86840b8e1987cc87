// A C++ program on the installed runtime: opens the library named on its
// command line, evaluates by name and reports a fault with its place.
#include <cstdio>

#include <karvex/karvex.hpp>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const karvex::Result<karvex::Library> lib = karvex::Library::open(argv[1]);
    if (!lib) {
        std::fprintf(stderr, "%s\n", lib.error().message.c_str());
        return 1;
    }
    const karvex::Result<karvex::Equation> eq = lib->find("D1000");
    if (!eq) return 1;
    const karvex::Result<karvex::Value> v = eq->evaluate({{"PRES", 100.0}, {"SPGR", 0.85}});
    std::printf("%.*s = %.6f within range: %d\n", static_cast<int>(eq->id().size()), eq->id().data(), v->value,
                v->within_range() ? 1 : 0);
    const karvex::Result<karvex::Value> zero = eq->evaluate({{"PRES", 100.0}, {"SPGR", 0.0}});
    std::printf("status %d at RPN position %d: %s\n", static_cast<int>(zero.status()), zero.error().rpn_position,
                zero.error().message.c_str());
    return 0;
}
