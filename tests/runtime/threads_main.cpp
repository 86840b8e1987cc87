// Many threads at once on one library: each looks equations up and
// evaluates the same equation handles as the others, without locks; every
// value must equal the one a single thread got, to the bit. Built with
// ThreadSanitizer, which fails the run on any data race. The evaluations
// also count the program's allocations: an equation once looked up
// evaluates without any.
//
// Usage: runtime_threads KARVEX EXAMPLE_SOURCE
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "karvex/karvex.hpp"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int thread_count = 8;
constexpr int rounds = 200;

struct Case {
    karvex::Equation equation;
    std::vector<double> values;
    double expected = 0;
    karvex::Status status = KARVEX_OK;
};

double fluid(int code, double value) { return value * (1.0 + code / 8.0); }
int c_fluid(void*, int code, double value, double* out) {
    *out = fluid(code, value);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: runtime_threads KARVEX EXAMPLE_SOURCE\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("karvex-threads-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(argv[2], dir / "KARVEXQN.DAT", fs::copy_options::overwrite_existing);
    const std::string command = std::string("'") + argv[1] + "' '\"" + (dir / "KARVEXQN.DAT").string() + "\"' a b";
    if (std::system(command.c_str()) != 0) return 2;
    karvex::Result<karvex::Library> opened = karvex::Library::open((dir / "KARVEXQN.RPN").string());
    fs::remove_all(dir);
    if (!opened) {
        std::fprintf(stderr, "open: %s\n", opened.error().message.c_str());
        return 1;
    }
    const karvex::Library& lib = *opened;

    // The reference, from this thread alone.
    std::vector<Case> cases;
    for (karvex::Equation eq : lib) {
        Case c;
        for (int i = 0; i < eq.input_count(); ++i) c.values.push_back(1.5 + i);
        const karvex::Result<karvex::Value> v = eq.evaluate(c.values, fluid);
        c.status = v.status();
        c.expected = v ? v->value : 0.0;
        c.equation = std::move(eq);
        cases.push_back(std::move(c));
    }

    std::atomic<long> passed{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                // A look-up of its own, beside evaluations of the shared handles.
                const Case& shared = cases[static_cast<std::size_t>(t + round) % cases.size()];
                const karvex::Result<karvex::Equation> mine = lib.find(shared.equation.id());
                if (!mine || mine->number() != shared.equation.number()) failed++;
                for (const Case& c : cases) {
                    karvex_result r{};
                    const karvex_status s =
                        karvex_evaluate(c.equation.handle(), c.values.data(), c.values.size(), c_fluid, nullptr, &r,
                                        nullptr);
                    const bool same = s == c.status && (s != KARVEX_OK || std::memcmp(&r.value, &c.expected, sizeof(double)) == 0);
                    (same ? passed : failed)++;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();

    // Alone again, where every allocation counted is the evaluation's own:
    // no evaluation that gives a value allocates.
    long alone = 0;
    for (const Case& c : cases) {
        karvex_result r{};
        const long before = allocations.load();
        karvex_evaluate(c.equation.handle(), c.values.data(), c.values.size(), c_fluid, nullptr, &r, nullptr);
        if (c.status == KARVEX_OK && allocations.load() != before) alone++;
    }
    if (alone != 0) {
        std::printf("%ld evaluations allocated\n", alone);
        failed++;
    }
    std::printf("%zu equations, %d threads, %d rounds\n", cases.size(), thread_count, rounds);
    std::printf("%ld passed, %ld failed\n", passed.load(), failed.load());
    return failed == 0 && passed > 0 ? 0 : 1;
}
