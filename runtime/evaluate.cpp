/*
 * Turns an equation's RPN list into a compact run of steps and evaluates it on an array of
 * doubles. `prepare` reads the constants, checks the list and, when it is well formed, packs
 * constants and steps into one byte block. `run` walks that block with a small stack and reports
 * the first fault with its RPN position, which `fault_text` puts into words. `evaluate` joins
 * these for callers who have values by name: it refuses what cannot run, places the values in the
 * order of `input_names` and runs the program once.
 */
#include "runtime/evaluate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "expr/token_codes.hpp"
#include "runtime/codes.hpp"
#include "runtime/number_text.hpp"

namespace karvex::runtime {

namespace {

// The place of an operand code among the inputs or constants.
int symbol_input(int code) { return code - symbol_code_base - 1; }
// Both kinds of constant share one numbering, so decimal_code_base + 3 and integer_code_base + 3
// both give place 2.
int constant_place(int code) { return code - (is_decimal_code(code) ? decimal_code_base : integer_code_base) - 1; }

// Stored as two bytes in the block. `place` indexes the inputs or constants; for a fluid step it
// holds the prefix code instead, and for other operations it stays 0.
struct Step {
    Op op = Op::push_input;
    std::uint8_t place = 0;
};

// The step of a code: its operation, and for an operand its place.
Step operand_step(int code, const CompiledStatement& body, const Program& p) {
    // CALC comes after the symbols: with 3 symbols at places 0 to 2, its place is 3. `input_names`
    // must keep the same order.
    if (code == code_calc) return {Op::push_input, static_cast<std::uint8_t>(body.symbol_count)};
    if (is_symbol_code(code)) return {Op::push_input, static_cast<std::uint8_t>(symbol_input(code))};
    const int place = constant_place(code);
    // Finiteness is settled here, once, so `run` need not test a constant each time it is used.
    // The fault itself is raised only when the step is reached.
    const bool finite = std::isfinite(p.constants[static_cast<std::size_t>(place)]);
    return {finite ? Op::push_constant : Op::push_not_finite, static_cast<std::uint8_t>(place)};
}

// Any code not listed becomes a fluid step, so this may be called only for operation codes of a
// checked list. The caller then has to store the code in `place`.
Op operation_step(int code) {
    switch (code) {
        case code_unary_minus: return Op::negate;
        case function_code_base + 1: return Op::square_root;
        case function_code_base + 2: return Op::natural_log;
        case function_code_base + 3: return Op::common_log;
        case function_code_base + 4: return Op::exponential;
        case code_power: return Op::power;
        case code_multiply: return Op::multiply;
        case code_divide: return Op::divide;
        case code_add: return Op::add;
        case code_subtract: return Op::subtract;
        default: return Op::fluid;
    }
}

// The binary operation `op` with its right operand taken from the inputs
// (by = push_input) or the constants.
Op fused(Op op, Op by) {
    // The offset within the plain run is carried to the other run: divide is power + 2, so with an
    // input it becomes power_input + 2. Any `by` other than push_input counts as a constant, so
    // push_not_finite must not be passed.
    const int offset = static_cast<int>(op) - static_cast<int>(Op::power);
    const Op base = by == Op::push_input ? Op::power_input : Op::power_constant;
    return static_cast<Op>(static_cast<int>(base) + offset);
}
// Both `fused` and the `kind` numbers in `run` rest on this spacing; an operation put into one run
// and not the others would select the wrong arithmetic.
static_assert(static_cast<int>(Op::subtract) - static_cast<int>(Op::power) == 4 &&
                  static_cast<int>(Op::subtract_input) - static_cast<int>(Op::power_input) == 4 &&
                  static_cast<int>(Op::subtract_constant) - static_cast<int>(Op::power_constant) == 4,
              "each run of binary steps in the order power, multiply, divide, add, subtract");

// A power or a quotient of finite values, or why there is none.
inline Fault power(double a, double b, double& result) {
    // Tested before std::pow, which would give an infinity here and so be reported as an overflow.
    if (a == 0 && b < 0) return Fault::division_by_zero;
    // A whole exponent is allowed on a negative base: -2 to the power 3 gives -8, while -8 to the
    // power 0.5 is a fault. Overflow is left to the finite test in `run`.
    if (a < 0 && b != std::floor(b)) return Fault::power_domain;
    result = std::pow(a, b);
    return Fault::none;
}

inline Fault divide(double a, double b, double& result) {
    // This holds for negative zero too. A quotient too large for a double passes here and is
    // caught by `run`.
    if (b == 0) return Fault::division_by_zero;
    result = a / b;
    return Fault::none;
}

// The steps of a well-formed list: an operand directly before a binary
// operation becomes its right operand.
void make_steps(Program& p) {
    const CompiledStatement& body = p.body;
    // The block holds the constants first and then two bytes a step: with 3 constants of 8 bytes
    // the steps begin at 24, and step k lies at 24 + 2k.
    p.step_offset = std::min(body.constant_count, max_constants) * static_cast<int>(sizeof(double));
    std::memcpy(p.block.data(), p.constants.data(), static_cast<std::size_t>(p.step_offset));
    for (int i = 0; i < body.rpn_count; ++i) {
        const int code = body.rpn_list[static_cast<std::size_t>(i)];
        Step step;
        int position = i + 1;
        // For the codes A, B, add this makes two steps: push A, then add_input with the place of
        // B. The second has position 3, that of the add, so a fault names the operation and not
        // its operand.
        if (is_operand_code(code)) {
            step = operand_step(code, body, p);
            const int next = i + 1 < body.rpn_count ? body.rpn_list[static_cast<std::size_t>(i + 1)] : 0;
            // A constant that is not finite stays a step of its own, so that its fault is reported
            // at the constant's position.
            if (step.op != Op::push_not_finite && is_binary_code(next)) {
                step.op = fused(operation_step(next), step.op);
                position = i + 2;
                // The operation is already part of this step, so the loop must pass over its code.
                ++i;
            }
        } else {
            step.op = operation_step(code);
            // `run` hands this byte to the fluid function as the prefix code.
            if (step.op == Op::fluid) step.place = static_cast<std::uint8_t>(code);
        }
        const std::size_t at = static_cast<std::size_t>(p.step_offset + 2 * p.step_count);
        p.block[at] = static_cast<unsigned char>(step.op);
        p.block[at + 1] = step.place;
        p.step_positions[static_cast<std::size_t>(p.step_count)] = static_cast<std::uint8_t>(position);
        ++p.step_count;
    }
}

}  // namespace

// The constants must be filled before `make_steps`, which copies them into the block and tests
// whether they are finite. A malformed list still gives a Program, with the reason in it and no
// steps.
Program prepare(const CompiledStatement& body) {
    Program p;
    p.body = body;
    for (int i = 0; i < body.constant_count && i < max_constants; ++i) {
        // The integer code serves for either kind of constant here, as only its number matters for
        // finding the text.
        const std::string text = operand_text(constant_code(false, i + 1), body);
        // A text too large for a double becomes infinity, which later turns into a push_not_finite
        // step.
        p.constants[static_cast<std::size_t>(i)] = std::strtod(text.c_str(), nullptr);
    }
    for (int i = 0; i < body.rpn_count; ++i) {
        const int code = body.rpn_list[static_cast<std::size_t>(i)];
        if (code == code_calc) p.uses_calc = true;
        // The test for 0 keeps the first prefix; positions count from 1, so 0 can mean none.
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
        make_steps(p);
    }
    return p;
}

// Index i here is place i of the steps, so a caller can fill the array for `run` by walking this
// list.
std::vector<std::string> input_names(const Program& program) {
    std::vector<std::string> names;
    for (int i = 1; i <= program.body.symbol_count; ++i) names.push_back(operand_text(symbol_code_base + i, program.body));
    if (program.uses_calc) names.emplace_back(calc_name);
    return names;
}

// Refusals come in a fixed order: a malformed list, a prefix without a function, then an input
// that is not finite. `values` is not read before the third, so the first two may be met with a
// null pointer.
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
            // This position counts inputs, not codes, and `code` stays 0; readers of the Outcome
            // must treat bad_value apart.
            out.position = i + 1;
            out.a = values[i];
            return out;
        }
    }
    // A well-formed list of at most max_codes codes never holds more values.
    // The inputs are finite, and so is every constant but those of
    // push_not_finite. The stack's top is held in `top`, the values below it
    // in `stack`, `sp` the first free place there.
    double stack[max_codes];
    // The first push saves the starting 0.0 of `top` in stack[0]. It is a filler that no operation
    // of a well-formed list reads.
    double* sp = stack;
    double top = 0.0;
    const unsigned char* const block = program.block.data();
    const unsigned char* const steps = block + program.step_offset;
    const auto constant = [block](unsigned place) {
        double v;
        // The block is an array of bytes, so the double is copied out rather than read through a
        // cast pointer.
        std::memcpy(&v, block + place * sizeof(double), sizeof v);
        return v;
    };
    for (int i = 0; i < program.step_count; ++i) {
        const Step step{static_cast<Op>(steps[2 * i]), steps[2 * i + 1]};
        // The operations by a chain of tests, the most frequent first: over
        // many equations these are predicted better than one jump by a table.
        if (step.op == Op::push_input) {
            *sp++ = top;
            top = values[step.place];
            continue;
        }
        if (step.op == Op::push_constant) {
            *sp++ = top;
            top = constant(step.place);
            continue;
        }
        Fault fault = Fault::none;
        double a = 0.0;
        double result = 0.0;
        // The three binary runs are told apart by order alone, so the tests go from the highest
        // run down: an operation at or above power_constant would also pass the tests for the two
        // lower runs.
        if (step.op >= Op::power) {
            double b = 0.0;
            int kind = 0;
            if (step.op >= Op::power_constant) {
                b = constant(step.place);
                kind = static_cast<int>(step.op) - static_cast<int>(Op::power_constant);
            } else if (step.op >= Op::power_input) {
                b = values[step.place];
                kind = static_cast<int>(step.op) - static_cast<int>(Op::power_input);
            } else {
                // The right operand was pushed last: for A B subtract, `top` is B and the value
                // below it is A.
                b = top;
                top = *--sp;
                kind = static_cast<int>(step.op) - static_cast<int>(Op::power);
            }
            a = top;
            // `kind` is the offset in the run: 0 power, 1 multiply, 2 divide, 3 add, 4 subtract.
            if (kind == 1) {
                result = a * b;
            } else if (kind == 3) {
                result = a + b;
            } else if (kind == 4) {
                result = a - b;
            } else if (kind == 2) {
                fault = divide(a, b, result);
            } else {
                fault = power(a, b, result);
            }
        } else if (step.op == Op::negate) {
            // The negative of a finite value is finite, so the checks below can be skipped.
            top = -top;
            continue;
        } else if (step.op == Op::push_not_finite) {
            a = constant(step.place);
            fault = Fault::not_finite;
        } else {
            a = top;
            switch (step.op) {
                case Op::square_root:
                    if (a < 0) {
                        fault = Fault::sqrt_domain;
                    } else {
                        result = std::sqrt(a);
                    }
                    break;
                case Op::natural_log:
                case Op::common_log:
                    if (a <= 0) {
                        fault = Fault::log_domain;
                    } else {
                        result = step.op == Op::natural_log ? std::log(a) : std::log10(a);
                    }
                    break;
                case Op::exponential: result = std::exp(a); break;
                default:
                    // The result is read only when the function returned 0. One that is not finite
                    // counts as the function's fault, not as an overflow.
                    if (fluid(context, step.place, a, &result) != 0 || !std::isfinite(result))
                        fault = Fault::fluid_function;
                    break;
            }
        }
        // Overflow of any arithmetic step is caught here, as with 1e308 times 10 or the
        // exponential of 1000. It also keeps the rule that every value on the stack is finite.
        if (fault == Fault::none && !std::isfinite(result)) fault = Fault::not_finite;
        if (fault != Fault::none) {
            const int position = program.step_positions[static_cast<std::size_t>(i)];
            return Outcome{fault, 0.0, position, body.rpn_list[static_cast<std::size_t>(position - 1)], a};
        }
        top = result;
    }
    // A well-formed list leaves one value, and it is in `top`.
    out.value = top;
    return out;
}

std::string fault_text(const Program& program, const Outcome& o) {
    const CompiledStatement& body = program.body;
    // Fits only faults whose position is an RPN position, so bad_value and malformed build their
    // text without it.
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

// Unlike `input_names`, this leaves out symbols that the codes never use and gives a repeated name
// once.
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
    // No values are needed, as `run` stops at the prefix before it reads them; it is called just
    // for the Outcome to put into words.
    if (program.fluid_position != 0 && fluid == Fluid::refuse)
        return refused(fault_text(program, run(program, nullptr)));
    std::string missing;
    for (const std::string& name : needed_names(body)) {
        if (values.count(name) == 0) missing += (missing.empty() ? "" : ", ") + name;
    }
    if (!missing.empty()) return refused("no value given for " + missing);
    // One place more than the symbols, for CALC.
    double inputs[max_symbols + 1] = {};
    const std::vector<std::string> names = input_names(program);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto found = values.find(names[i]);
        // A symbol listed but not used by the codes may have no value. It keeps 0.0, which passes
        // the finite test and affects nothing.
        if (found != values.end()) inputs[i] = found->second;
    }
    // The identity: the value a prefix governs, as it is.
    const FluidFunction identity = [](void*, int, double value, double* result) {
        *result = value;
        return 0;
    };
    const Outcome o = run(program, inputs, fluid == Fluid::identity ? identity : nullptr);
    // `undefined` is set for faults that other values might avoid, and left false when the
    // equation itself is at fault.
    if (o.fault != Fault::none) return Evaluation{false, depends_on_values(o.fault), 0.0, fault_text(program, o)};
    return Evaluation{true, false, o.value, {}};
}

}  // namespace karvex::runtime
