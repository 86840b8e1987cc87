// The quick sweep's conversion to reverse Polish order. It gives the codes
// that Conversion (conversion.hpp), the full scanner's, gives, by the same
// binding rules, for a statement of at most 70 tokens, and it exists because
// the sweep's statements are converted with fewer decisions on the data:
// - every token gives at most one code and one stack entry, so such a
//   statement can fill neither the code list nor a level's stack, and no
//   code or entry is checked against a capacity;
// - the levels share one stack: "(" and a fluid prefix leave a mark on it
//   that no operator pops, so a level ends at its mark;
// - the entries an operator pops (usually none, one or two) are compared
//   eight at a time and copied out without a branch on how many;
// - the operand check is kept as the codes are written, so that no second
//   pass over the code list is made;
// - its counts are a handful of numbers that stay in registers while a
//   statement is converted; the lists it writes are kept apart
//   (QuickConversionRoom).
// A trial only: a statement it refuses goes to the full scanner, which
// reports the error.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "expr/compiled_statement.hpp"
#include "expr/conversion.hpp"
#include "expr/sweep_simd.hpp"
#include "expr/token_codes.hpp"
#include "expr/unrolled.hpp"

namespace karvex {

// The number of bits set in each 8-bit number.
constexpr std::array<unsigned char, 256> make_byte_bit_counts() {
    std::array<unsigned char, 256> counts{};
    for (std::size_t i = 1; i < counts.size(); ++i) counts[i] = static_cast<unsigned char>((i & 1) + counts[i / 2]);
    return counts;
}
inline constexpr std::array<unsigned char, 256> byte_bit_counts = make_byte_bit_counts();

// The code list and the operator stack of the quick conversion.
class QuickConversionRoom {
public:
    // The tokens of a statement the quick conversion can take.
    static constexpr std::size_t max_tokens = static_cast<std::size_t>(max_codes);
    static_assert(max_codes <= Conversion::max_stack_entries, "no level's stack can fill within the tokens");

    // Entries compared and copied in one step of popping.
    static constexpr std::size_t pop_width = 8;
    // The stack grows downwards from its bottom mark, so that the entries
    // popped, top first, lie in the order they are written in.
    static constexpr std::size_t bottom = max_tokens + 1;
    static_assert(pop_width == 8, "a step of popping is one comparison of eight entries");
    // Room for the copies written past the count.
    static constexpr std::size_t code_room = max_tokens + pop_width;

    // Entries at least level_end are marks, which no operator pops.
    static constexpr int level_end = code_calc + 1;
    static constexpr int parenthesis_mark = 120;
    static constexpr int fluid_mark = 110;
    static constexpr int bottom_mark = 127;
    static_assert(parenthesis_mark >= level_end && fluid_mark >= level_end && bottom_mark >= level_end &&
                      parenthesis_mark != fluid_mark,
                  "the marks stand above every code an operator pops");
    static_assert(code_subtract < level_end, "every operator code stands below the marks");

    QuickConversionRoom() {
        unrolled<pop_width>([&](auto i) { stack[bottom + i] = bottom_mark; });
    }

    // The codes below the count; past it, copies of popped entries, never
    // taken.
    std::array<int, code_room> codes;
    // Read only from the top down to the bottom mark, a step of popping at
    // a time: the pop_width marks from the bottom on hold the step that
    // starts at an empty stack's top.
    std::array<int, bottom + pop_width> stack;
};

class QuickConversion {
public:
    explicit QuickConversion(QuickConversionRoom& room) : codes_(room.codes.data()), stack_(room.stack.data()) {}

    // "-" is a sign unless a symbol, a constant or a ")" stands just before it.
    bool minus_is_sign() const { return after_value_ == 0; }

    // A symbol or constant before an operator or at the end of the text: its
    // code goes to the code list, unless `function` is a function code (the
    // symbol names a function): then the function waits on the stack.
    void word(int operand_code, int function) {
        const std::size_t waits = function != code_none ? 1 : 0;
        codes_[count_] = operand_code;  // taken only for an operand
        count_ += 1 - waits;
        values_ += static_cast<std::ptrdiff_t>(1 - waits);
        stack_[top_ - 1] = function;  // taken only for a function
        top_ -= waits;
        after_value_ = 1 - waits;
    }

    // An operator: the entries of its level below `threshold` (0 for one
    // that waits) go to the code list, then it is pushed. `opens` is 1 for
    // "(", which is pushed as the mark of the level it opens. False when the
    // levels are nested too deeply.
    bool push_operator(int code, int threshold, std::size_t opens) {
        pop_below(threshold);
        stack_[--top_] = code;
        after_value_ = 0;
        open_count_ += opens;
        levels_ += opens;
        return levels_ < static_cast<std::size_t>(Conversion::max_levels);
    }

    // A fluid prefix: its code waits on the current level, and its mark
    // opens the level above.
    bool fluid_prefix(int fluid_code) {
        stack_[--top_] = fluid_code;
        stack_[--top_] = QuickConversionRoom::fluid_mark;
        after_value_ = 0;
        ++levels_;
        return levels_ < static_cast<std::size_t>(Conversion::max_levels);
    }

    // ")": the levels of fluid prefixes inside the innermost "(" and then
    // the parenthesis's own level go to the code list, their marks removed.
    // False when no "(" is open.
    bool close_parenthesis() {
        if (open_count_ == 0) return false;
        --open_count_;
        for (;;) {
            pop_below(QuickConversionRoom::level_end);
            const int mark = stack_[top_++];
            --levels_;
            if (mark == QuickConversionRoom::parenthesis_mark) break;
        }
        after_value_ = 1;
        return true;
    }

    // The end of the text: every level goes to the code list. True when no
    // "(" is left open and the operators and operands match.
    bool finish() {
        if (open_count_ != 0) return false;
        for (;;) {
            pop_below(QuickConversionRoom::level_end);
            if (stack_[top_] != QuickConversionRoom::fluid_mark) break;
            ++top_;
        }
        return count_ == 0 || values_ == 1;
    }

    // rpn_list and rpn_count of `out`: the codes, 0 past them.
    void write_codes(CompiledStatement& out) const {
        std::copy_n(codes_, count_, out.rpn_list.data());
        std::fill(out.rpn_list.begin() + static_cast<std::ptrdiff_t>(count_), out.rpn_list.end(), 0);
        out.rpn_count = static_cast<int>(count_);
    }

private:
    // Added to values_ (2 to the power of it) each time an operator finds too
    // few values: the codes of a statement, at most 70, never bring it back
    // to a count of one.
    static constexpr unsigned too_few_shift = 40;

    int* codes_;
    int* stack_;
    // The counts are of other types than the int codes, so that writing a
    // code never makes them be read again from memory.
    std::size_t count_ = 0;                         // codes in the list
    std::size_t top_ = QuickConversionRoom::bottom;  // the top entry; the bottom mark below all
    std::size_t levels_ = 0;                        // levels open above the statement's own
    std::size_t open_count_ = 0;                    // "(" read and not yet closed
    // The values an evaluation of the codes would hold; once an operator
    // finds too few, a number far from any count of values.
    std::ptrdiff_t values_ = 0;
    std::size_t after_value_ = 0;                   // the last token was a value or ")"

    // Moves the entries of the current level below `threshold` to the code
    // list, top entry first. Operators alone stand below the marks: a binary
    // one takes two values and leaves one, every other one takes one and
    // leaves it, so the popped entries all find their operands when the
    // values left after them are at least one.
    void pop_below(int threshold) {
        constexpr std::size_t width = QuickConversionRoom::pop_width;
        for (;;) {
            const sweep_simd::EightBits bits =
                sweep_simd::compare_and_copy_eight(stack_ + top_, threshold, code_power - 1, codes_ + count_);
            const unsigned below = bits.below;
            const unsigned binary = bits.above;
            // The popped entries: those below the first entry that stays.
            const unsigned popped = below & ~(below + 1);
            const std::size_t n = byte_bit_counts[popped];
            values_ -= byte_bit_counts[binary & popped];
            values_ += static_cast<std::ptrdiff_t>(values_ < static_cast<std::ptrdiff_t>(n != 0)) << too_few_shift;
            count_ += n;
            top_ += n;
            if (n < width) return;
        }
    }
};

}  // namespace karvex
