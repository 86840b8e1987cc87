/*
 * Global operator new and delete over malloc and free, through which a test can count allocations
 * and make a chosen one fail.
 */
#include "memory/counting_allocator.hpp"

#include <cstdlib>
#include <new>

namespace karvex::test {

bool counting = false;
long counted = 0;
long fail_at = 0;

}  // namespace karvex::test

namespace {

bool allocation_fails() {
    using namespace karvex::test;
    if (!counting) return false;
    // Counted before the comparison: with counted at 0 and fail_at 3, the third request fails;
    // fail_at 0 then fails none.
    return ++counted == fail_at;
}

}  // namespace

void* operator new(std::size_t size) {
    if (allocation_fails()) throw std::bad_alloc();
    // malloc(0) may return null, which would pass for a failure.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (allocation_fails()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
