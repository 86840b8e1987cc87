// Test support: the program's operator new replaced by one that counts the
// allocations made while `counting` is set and fails the one numbered
// `fail_at` (from 1), as a failed allocation does: bad_alloc, or nullptr for
// the nothrow forms.
#pragma once

namespace karvex::test {

extern bool counting;
extern long counted;
extern long fail_at;

}  // namespace karvex::test
