#include "runtime/evaluate.hpp"

#include <cmath>
#include <cstdlib>

#include "expr/token_codes.hpp"
#include "runtime/codes.hpp"
#include "runtime/number_text.hpp"

namespace karvex::runtime {

namespace {

// The place of an operand code among the inputs or constants.
int symbol_input(int code) { return code - symbol_code_base - 1; }
int constant_place(int code) { return code - (is_decimal_code(code) ? decimal_code_base : integer_code_base) - 1; }

// One operation on finite values; Fault::none when it has a finite result.
Fault apply(int code, double a, double b, double& result) {
    switch (code) {
        case code_unary_minus: result = -a; break;
        case function_code_base + 1:
            if (a < 0) return Fault::sqrt_domain;
            result = std::sqrt(a);
            break;
        case function_code_base + 2:
        case function_code_base + 3:
            if (a <= 0) return Fault::log_domain;
            result = code == function_code_base + 2 ? std::log(a) : std::log10(a);
            break;
        case function_code_base + 4: result = std::exp(a); break;
        case code_power:
            if (a == 0 && b < 0) return Fault::division_by_zero;
            if (a < 0 && b != std::floor(b)) return Fault::power_domain;
            result = std::pow(a, b);
            break;
        case code_multiply: result = a * b; break;
        case code_divide:
            if (b == 0) return Fault::division_by_zero;
            result = a / b;
            break;
        case code_add: result = a + b; break;
        case code_subtract: result = a - b; break;
        default: return Fault::malformed;
    }
    if (!std::isfinite(result)) return Fault::not_finite;
    return Fault::none;
}

}  // namespace

Program prepare(const CompiledStatement& body) {
    Program p;
    p.body = body;
    for (int i = 0; i < body.constant_count && i < max_constants; ++i) {
        const std::string text = operand_text(constant_code(false, i + 1), body);
        p.constants[static_cast<std::size_t>(i)] = std::strtod(text.c_str(), nullptr);
    }
    for (int i = 0; i < body.rpn_count; ++i) {
        const int code = body.rpn_list[static_cast<std::size_t>(i)];
        if (code == code_calc) p.uses_calc = true;
        if (is_fluid_code(code) && p.fluid_position == 0) p.fluid_position = i + 1;
    }
    p.input_count = body.symbol_count + (p.uses_calc ? 1 : 0);
    std::string fault;
    int position = 0;
    if (!build_tree(body, &fault, &position)) {
        p.malformed_text = "the RPN list is not well formed: " + fault;
        p.malformed_position = position;
    } else if (body.rpn_count == 0) {
        p.malformed_text = "the RPN list is empty";
    } else {
        p.well_formed = true;
    }
    return p;
}

std::vector<std::string> input_names(const Program& program) {
    std::vector<std::string> names;
    for (int i = 1; i <= program.body.symbol_count; ++i) names.push_back(operand_text(symbol_code_base + i, program.body));
    if (program.uses_calc) names.emplace_back(calc_name);
    return names;
}

Outcome run(const Program& program, const double* values, FluidFunction fluid, void* context) {
    const CompiledStatement& body = program.body;
    Outcome out;
    if (!program.well_formed) {
        out.fault = Fault::malformed;
        out.position = program.malformed_position;
        if (out.position > 0) out.code = body.rpn_list[static_cast<std::size_t>(out.position - 1)];
        return out;
    }
    if (program.fluid_position != 0 && fluid == nullptr) {
        out.fault = Fault::fluid_prefix;
        out.position = program.fluid_position;
        out.code = body.rpn_list[static_cast<std::size_t>(out.position - 1)];
        return out;
    }
    for (int i = 0; i < program.input_count; ++i) {
        if (!std::isfinite(values[i])) {
            out.fault = Fault::bad_value;
            out.position = i + 1;
            out.a = values[i];
            return out;
        }
    }
    // A well-formed list of at most max_codes codes never holds more values.
    double stack[max_codes];
    int top = -1;
    for (int i = 0; i < body.rpn_count; ++i) {
        const int code = body.rpn_list[static_cast<std::size_t>(i)];
        if (is_operand_code(code)) {
            double v = 0.0;
            if (code == code_calc) {
                v = values[body.symbol_count];
            } else if (is_symbol_code(code)) {
                v = values[symbol_input(code)];
            } else {
                v = program.constants[static_cast<std::size_t>(constant_place(code))];
            }
            if (!std::isfinite(v)) {
                out = Outcome{Fault::not_finite, 0.0, i + 1, code, v};
                return out;
            }
            stack[++top] = v;
            continue;
        }
        double b = 0.0;
        if (is_binary_code(code)) b = stack[top--];
        const double a = stack[top];
        double result = 0.0;
        Fault fault = Fault::none;
        if (is_fluid_code(code)) {
            if (fluid(context, code, a, &result) != 0 || !std::isfinite(result)) fault = Fault::fluid_function;
        } else {
            fault = apply(code, a, b, result);
        }
        if (fault != Fault::none) {
            out = Outcome{fault, 0.0, i + 1, code, a};
            return out;
        }
        stack[top] = result;
    }
    out.value = stack[top];
    return out;
}

std::string fault_text(const Program& program, const Outcome& o) {
    const CompiledStatement& body = program.body;
    auto at = [&](const std::string& what) { return "at " + rpn_place(o.position, body) + ": " + what; };
    switch (o.fault) {
        case Fault::none: return {};
        case Fault::malformed: return program.malformed_text;
        case Fault::fluid_prefix:
            return "it uses the " + code_meaning(o.code, body) + " at RPN position " + std::to_string(o.position) +
                   ", whose meaning belongs to the program that loads the library";
        case Fault::fluid_function:
            return at("the fluid function refused the value " + number_text(o.a) +
                      " or gave one that is not finite");
        case Fault::bad_value: {
            const std::vector<std::string> names = input_names(program);
            return "the value of " + names[static_cast<std::size_t>(o.position - 1)] + ", " + number_text(o.a) +
                   ", is not finite";
        }
        case Fault::division_by_zero:
            return at(o.code == code_power ? "division by zero: zero to a negative power" : "division by zero");
        case Fault::log_domain: return at("logarithm of the value " + number_text(o.a) + ", which is not above zero");
        case Fault::sqrt_domain: return at("square root of the negative value " + number_text(o.a));
        case Fault::power_domain: return at("power of a negative value to a fractional exponent");
        case Fault::not_finite: return at("overflow: the result is beyond the range of a double");
    }
    return {};
}

std::vector<std::string> needed_names(const CompiledStatement& body) {
    std::vector<std::string> names;
    for (int i = 0; i < body.rpn_count; ++i) {
        const int code = body.rpn_list[static_cast<std::size_t>(i)];
        const bool named = code == code_calc || is_symbol_code(code);
        if (!named) continue;
        const std::string name = operand_text(code, body);
        if (name.empty()) continue;
        bool seen = false;
        for (const std::string& n : names) seen = seen || n == name;
        if (!seen) names.push_back(name);
    }
    return names;
}

Evaluation evaluate(const CompiledStatement& body, const std::map<std::string, double>& values, Fluid fluid) {
    const Program program = prepare(body);
    auto refused = [](std::string why) { return Evaluation{false, false, 0.0, std::move(why)}; };
    if (!program.well_formed) return refused(program.malformed_text);
    if (program.fluid_position != 0 && fluid == Fluid::refuse)
        return refused(fault_text(program, run(program, nullptr)));
    std::string missing;
    for (const std::string& name : needed_names(body)) {
        if (values.count(name) == 0) missing += (missing.empty() ? "" : ", ") + name;
    }
    if (!missing.empty()) return refused("no value given for " + missing);
    double inputs[max_symbols + 1] = {};
    const std::vector<std::string> names = input_names(program);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto found = values.find(names[i]);
        if (found != values.end()) inputs[i] = found->second;
    }
    // The identity: the value a prefix governs, as it is.
    const FluidFunction identity = [](void*, int, double value, double* result) {
        *result = value;
        return 0;
    };
    const Outcome o = run(program, inputs, fluid == Fluid::identity ? identity : nullptr);
    if (o.fault != Fault::none) return Evaluation{false, depends_on_values(o.fault), 0.0, fault_text(program, o)};
    return Evaluation{true, false, o.value, {}};
}

}  // namespace karvex::runtime
