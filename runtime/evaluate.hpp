// Evaluating an equation on numbers, in double precision, by its RPN codes:
// the one evaluator of the runtime and of karvex-lib.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "expr/compiled_statement.hpp"

namespace karvex::runtime {

// What stopped an evaluation, or none.
enum class Fault {
    none,
    malformed,         // the RPN list is not well formed, or empty
    fluid_prefix,      // a fluid prefix and no fluid function
    fluid_function,    // the fluid function refused, or gave a value that is not finite
    bad_value,         // an input value that is not finite
    division_by_zero,  // also zero to a negative power
    log_domain,
    sqrt_domain,
    power_domain,
    not_finite,        // a result beyond the range of a double
};

// The meaning of a fluid prefix, the calling program's: given the prefix
// code and the value it governs, stores the value to use; non-zero refuses.
using FluidFunction = int (*)(void* context, int prefix_code, double value, double* result);

// An equation made ready to evaluate: its list checked once, its constants
// as numbers, its inputs by position (the symbols in list order, then CALC
// when the list holds code 99). Immutable, so any number of threads run it.
struct Program {
    CompiledStatement body;
    std::array<double, max_constants> constants{};
    int input_count = 0;
    bool uses_calc = false;
    // Set when the list cannot be evaluated at any values: malformed (with
    // the text of why and the position of the code, 0 for none) or, first
    // of all fluid prefixes, the position of one (fluid_position).
    bool well_formed = false;
    std::string malformed_text;
    int malformed_position = 0;
    int fluid_position = 0;
};

Program prepare(const CompiledStatement& body);

// The input names by position.
std::vector<std::string> input_names(const Program& program);

struct Outcome {
    Fault fault = Fault::none;
    double value = 0.0;
    int position = 0;   // the RPN position (from 1) of the fault; for bad_value the input (from 1)
    int code = 0;       // the code there
    double a = 0.0;     // the operand the fault concerns, for messages
};

// Runs the program on one value for each input. Allocates nothing. Without
// a fluid function, a list that holds a fluid prefix is refused before any
// arithmetic.
Outcome run(const Program& program, const double* values, FluidFunction fluid = nullptr, void* context = nullptr);

// The message of a fault: "at RPN position 3 (code 23, division): division
// by zero", "the RPN list is empty" and so on.
std::string fault_text(const Program& program, const Outcome& outcome);

// Whether a fault depends on the values only (a sweep shows a point without
// a value), rather than on the equation.
constexpr bool depends_on_values(Fault f) {
    return f == Fault::division_by_zero || f == Fault::log_domain || f == Fault::sqrt_domain ||
           f == Fault::power_domain || f == Fault::not_finite || f == Fault::bad_value || f == Fault::fluid_function;
}

// karvex-lib's evaluation by name.
struct Evaluation {
    bool ok = false;
    // No value at these values only (division by zero, a domain, an
    // overflow); when not set, the equation cannot be evaluated at all.
    bool undefined = false;
    double value = 0.0;
    std::string error;   // why there is no value
};

// The names the equation needs a value for: its symbols, and "CALC" when its
// list holds code 99, in the order of first use.
std::vector<std::string> needed_names(const CompiledStatement& body);

// Evaluates the list with `values` by name (symbols and "CALC"). Refused: a
// list that is not well formed, any fluid code (its meaning belongs to the
// program that loads the library), a name without a value. Reported instead
// of a number, with the RPN position where it happens: division by zero, a
// logarithm or square root out of its domain, a power without a real value,
// and a result beyond the range of a double. ALOG is the natural logarithm.
//
// With `fluid` identity, a fluid code leaves the value of what follows its
// prefix as it is: the equation as if its prefixes were absent.
enum class Fluid { refuse, identity };
Evaluation evaluate(const CompiledStatement& body, const std::map<std::string, double>& values,
                    Fluid fluid = Fluid::refuse);

}  // namespace karvex::runtime
