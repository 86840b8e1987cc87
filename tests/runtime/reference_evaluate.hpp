// karvex-lib's evaluator as it was before the runtime's took its place,
// kept as the reference the runtime's one is compared with: a stack of
// doubles, every code looked at as it comes, values by name.
#pragma once

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "expr/token_codes.hpp"
#include "runtime/codes.hpp"
#include "runtime/evaluate.hpp"
#include "runtime/number_text.hpp"

namespace karvex::test {

using runtime::Evaluation;
using runtime::Fluid;
using runtime::needed_names;
using runtime::number_text;
using runtime::operand_text;
using runtime::rpn_place;
using runtime::code_meaning;
using runtime::build_tree;

namespace reference_detail {

// Here ok and undefined are both false: the body or the inputs cannot be evaluated at all.
// undefined() sets the second flag instead, for a fault met in the arithmetic itself.
inline Evaluation refused(std::string why) { return Evaluation{false, false, 0.0, std::move(why)}; }
inline Evaluation undefined(std::string why) { return Evaluation{false, true, 0.0, std::move(why)}; }

// One operation on finite values; an empty text when it has a finite result.
inline std::string apply(int code, double a, double b, double& result) {
    // For a code that is not binary, b comes in as 0.0 and is not read. Domains are tested before
    // the operation, so that each fault gets its own text.
    switch (code) {
        case code_unary_minus: result = -a; break;
        case function_code_base + 1:
            if (a < 0) return "square root of the negative value " + number_text(a);
            result = std::sqrt(a);
            break;
        case function_code_base + 2:
        case function_code_base + 3:
            if (a <= 0) return "logarithm of the value " + number_text(a) + ", which is not above zero";
            result = code == function_code_base + 2 ? std::log(a) : std::log10(a);
            break;
        case function_code_base + 4: result = std::exp(a); break;
        case code_power:
            // std::pow(0, -1) is infinite and would be reported below as an overflow; testing
            // first names the real cause.
            if (a == 0 && b < 0) return "division by zero: zero to a negative power";
            // A whole exponent is allowed: -2 to the power 3 is -8, while the power 0.5 would give
            // a NaN.
            if (a < 0 && b != std::floor(b)) return "power of a negative value to a fractional exponent";
            result = std::pow(a, b);
            break;
        case code_multiply: result = a * b; break;
        case code_divide:
            if (b == 0) return "division by zero";
            result = a / b;
            break;
        case code_add: result = a + b; break;
        case code_subtract: result = a - b; break;
        default: return "no operation";
    }
    // Catches infinity and NaN alike; EXP(1000) ends here.
    if (!std::isfinite(result)) return "overflow: the result is beyond the range of a double";
    return {};
}

}  // namespace reference_detail

using namespace reference_detail;


inline Evaluation reference_evaluate(const CompiledStatement& body, const std::map<std::string, double>& values,
                                     Fluid fluid = Fluid::refuse) {
    std::string fault;
    // The loop at the end takes values from the stack without testing its depth; it relies on
    // build_tree having refused a malformed list.
    if (!build_tree(body, &fault)) return refused("the RPN list is not well formed: " + fault);
    if (body.rpn_count == 0) return refused("the RPN list is empty");
    for (int i = 0; i < body.rpn_count; ++i) {
        const int code = body.rpn_list[static_cast<std::size_t>(i)];
        if (is_fluid_code(code) && fluid == Fluid::refuse)
            return refused("it uses the " + code_meaning(code, body) + " at RPN position " + std::to_string(i + 1) +
                           ", whose meaning belongs to the program that loads the library");
    }
    std::string missing;
    // Collects the absent names before refusing, so that one message can read "no value given for
    // A, B". The look-ups with values.at() below rely on this check, as at() throws for an absent
    // key.
    for (const std::string& name : needed_names(body)) {
        if (values.count(name) == 0) missing += (missing.empty() ? "" : ", ") + name;
    }
    if (!missing.empty()) return refused("no value given for " + missing);

    std::vector<double> stack;
    for (int i = 0; i < body.rpn_count; ++i) {
        const int code = body.rpn_list[static_cast<std::size_t>(i)];
        if (is_operand_code(code)) {
            const std::string text = operand_text(code, body);
            if (code == code_calc || is_symbol_code(code)) {
                stack.push_back(values.at(text));
            } else {
                stack.push_back(std::strtod(text.c_str(), nullptr));
            }
            continue;
        }
        // The value the prefix governs stays on top of the stack unchanged, so LIQ:X counts as X.
        if (is_fluid_code(code)) continue;  // taken as absent
        double b = 0.0;
        if (is_binary_code(code)) {
            // The right operand was pushed last: for A B / the pop gives B and leaves A on top.
            b = stack.back();
            stack.pop_back();
        }
        const double a = stack.back();
        double result = 0.0;
        const std::string error = apply(code, a, b, result);
        if (!error.empty()) return undefined("at " + rpn_place(i + 1, body) + ": " + error);
        // Overwrites a in place: two operands become one value, and a single operand is replaced.
        stack.back() = result;
    }
    return Evaluation{true, false, stack.back(), {}};
}

}  // namespace karvex::test
