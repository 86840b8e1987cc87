// The equations of the benchmark library written as C++ functions
// (bench/gen_functions.py writes them at build time): the floor for any
// evaluator of the codes. The infix in the source's syntax beside each is
// for muparser.
#pragma once

#include <cstddef>

namespace karvex::bench {

struct CompiledFunction {
    const char* equation;            // "D1000"
    const char* infix;               // every operation in parentheses
    double (*evaluate)(const double* values);   // symbol values in list order
};

extern const CompiledFunction compiled_functions[];
extern const std::size_t compiled_function_count;
extern const std::size_t compiled_functions_left_out;

}  // namespace karvex::bench
