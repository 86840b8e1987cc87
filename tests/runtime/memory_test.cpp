// The runtime's memory: an opened library holds its bytes once and a fixed
// amount beside them, and opening never takes more than that, whatever the
// file claims. Every allocation of this test binary is counted here.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "karvex/karvex.hpp"
#include "library/records.hpp"
#include "tools/lib_test_support.hpp"
#include "tools/sources.hpp"

namespace {

// Live bytes and their peak; each block carries its size before it.
std::atomic<long long> live{0};
std::atomic<long long> peak{0};
constexpr std::size_t header = alignof(std::max_align_t);

void* counted(std::size_t size) {
    char* p = static_cast<char*>(std::malloc(size + header));
    if (p == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(p) = size;
    const long long now = live += static_cast<long long>(size);
    long long seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p + header;
}

void uncounted(void* q) {
    if (q == nullptr) return;
    char* p = static_cast<char*>(q) - header;
    live -= static_cast<long long>(*reinterpret_cast<std::size_t*>(p));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

namespace karvex {
namespace {

// What a library may hold beside its bytes, and what opening may take
// beside them: the table of its equations (at most 18000 of them), the
// blocks a file is read by, the check's note of where bodies start.
constexpr long long fixed_amount = 1 << 20;

struct Use {
    long long retained;   // after the open, while the library is open
    long long peak;       // during the open
};

template <class Open>
Use measure(Open open) {
    const long long before = live.load();
    peak = before;
    Result<Library> lib = open();
    EXPECT_TRUE(lib.ok()) << lib.error().message;
    return Use{live.load() - before, peak.load() - before};
}

TEST(RuntimeMemory, ALibraryHoldsItsBytesOnceAndAFixedAmount) {
    test::TempDir dir;
    // Header areas of 9000 records each: about 1.5 MB.
    ASSERT_TRUE(test::compile_source(test::source_of(test::number_ends_source)));
    const std::string bytes = test::read_file("KARVEXQN.RPN");
    const long long size = static_cast<long long>(bytes.size());
    ASSERT_GT(size, 1'400'000);

    const Use from_path = measure([] { return Library::open("KARVEXQN.RPN"); });
    EXPECT_LE(from_path.retained, size + fixed_amount);
    EXPECT_LE(from_path.peak, size + fixed_amount);
    const Use from_memory = measure([&] { return Library::from_memory(bytes); });
    EXPECT_LE(from_memory.retained, size + fixed_amount);
    EXPECT_LE(from_memory.peak, size + fixed_amount);
}

TEST(RuntimeMemory, AFileThatClaimsMoreTakesNoMore) {
    // A control record that lays out the largest header areas, and one
    // record: refused, and with little memory.
    const std::string control = records::control_record(records::layout_for(9999, 9999)).str() + "\n";
    const long long before = live.load();
    peak = before;
    const Result<Library> lib = Library::from_memory(control);
    EXPECT_EQ(lib.status(), KARVEX_ERROR_DAMAGED);
    EXPECT_LE(peak.load() - before, fixed_amount);
}

}  // namespace
}  // namespace karvex
