// Evaluating an equation on numbers, in double precision, by its RPN codes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "expr/compiled_statement.hpp"

namespace karvex::libtool {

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

}  // namespace karvex::libtool
