// The sweep first classifies the whole text at once into bit masks (one bit
// per position), finds every token's first position and every symbol's and
// constant's last one from them, and then converts the tokens in order. No
// position depends on the handling of the token before it, so the work of
// consecutive tokens overlaps.
#include "expr/quick_compile.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// SSE2 (every x86-64 compiler has it) classifies 16 positions a step; the
// plain loops stand in elsewhere, and where KARVEX_PLAIN_SWEEP is defined,
// so that they can be tested on this machine too.
#if defined(__SSE2__) && !defined(KARVEX_PLAIN_SWEEP)
#define KARVEX_SWEEP_SSE2 1
#include <emmintrin.h>
#else
#define KARVEX_SWEEP_SSE2 0
#endif

#include "expr/compile_statement.hpp"
#include "expr/conversion.hpp"
#include "expr/expr_messages.hpp"
#include "expr/name_keys.hpp"
#include "expr/operators.hpp"
#include "expr/token_codes.hpp"

namespace karvex {
namespace {

using name_keys::blank_key;
using name_keys::Key;

constexpr std::size_t positions = StatementText::size();
constexpr std::size_t chunk = 16;                                // positions classified in one step
constexpr std::size_t mask_words = (positions + 63) / 64;        // 64 positions a word
constexpr std::size_t buffer_size = mask_words * 64 + chunk;     // room for the last 8-byte read

// One bit per position of the text: bit i of word i / 64 for position i.
using Mask = std::array<std::uint64_t, mask_words>;

// What a token starts with.
enum Start : unsigned char { other, letter, digit_or_point, operator_char, colon };

constexpr std::array<Start, 256> make_starts() {
    std::array<Start, 256> starts{};
    for (char ch = 'A'; ch <= 'Z'; ++ch) starts[static_cast<unsigned char>(ch)] = letter;
    for (char ch = '0'; ch <= '9'; ++ch) starts[static_cast<unsigned char>(ch)] = digit_or_point;
    starts[static_cast<unsigned char>('.')] = digit_or_point;
    starts[static_cast<unsigned char>(fluid_mark)] = colon;
    for (char ch : operator_characters) starts[static_cast<unsigned char>(ch)] = operator_char;
    return starts;
}
constexpr std::array<Start, 256> starts = make_starts();

inline bool is_word(Start start) { return start == letter || start == digit_or_point; }

// The classes of the text that the sweep needs, as masks.
struct Classes {
    Mask word{};       // letters, digits and "."
    Mask single{};     // the operators and ":", each a token of its own
    Mask refused{};    // characters of no class (blanks aside)
};

#if KARVEX_SWEEP_SSE2

inline std::uint64_t bits_of(__m128i flags) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(flags)));
}

inline __m128i equal(__m128i chars, char ch) { return _mm_cmpeq_epi8(chars, _mm_set1_epi8(ch)); }

// Characters from `low` to `high`; bytes above 127 compare as negative and
// so fall outside every range used here.
inline __m128i in_range(__m128i chars, char low, char high) {
    return _mm_and_si128(_mm_cmpgt_epi8(chars, _mm_set1_epi8(static_cast<char>(low - 1))),
                         _mm_cmplt_epi8(chars, _mm_set1_epi8(static_cast<char>(high + 1))));
}

// The operator characters are the characters from "(" to "/" but "," and
// ".", and ":" marks a fluid prefix: the classification below rests on it.
constexpr bool operators_are_the_range() {
    int count = 0;
    for (char ch : operator_characters) {
        if (ch < '(' || ch > '/' || ch == ',' || ch == '.') return false;
        ++count;
    }
    return count == '/' - '(' + 1 - 2 && fluid_mark == ':';
}
static_assert(operators_are_the_range(), "the operators are found as the range from ( to / without , and .");

inline Classes classify(const char* text, std::size_t end) {
    Classes c;
    for (std::size_t at = 0; at < end; at += chunk) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i word =
            _mm_or_si128(_mm_or_si128(in_range(chars, 'A', 'Z'), in_range(chars, '0', '9')), equal(chars, '.'));
        // "(" to "/" hold the six operators and also "," and ".".
        const __m128i operators =
            _mm_andnot_si128(_mm_or_si128(equal(chars, ','), equal(chars, '.')), in_range(chars, '(', '/'));
        const __m128i single = _mm_or_si128(operators, equal(chars, ':'));
        const __m128i known = _mm_or_si128(_mm_or_si128(word, single), equal(chars, ' '));
        const std::size_t w = at / 64;
        const unsigned shift = static_cast<unsigned>(at % 64);
        c.word[w] |= bits_of(word) << shift;
        c.single[w] |= bits_of(single) << shift;
        c.refused[w] |= (~bits_of(known) & 0xFFFFu) << shift;
    }
    return c;
}

#else

inline Classes classify(const char* text, std::size_t end) {
    Classes c;
    for (std::size_t at = 0; at < end; ++at) {
        const Start start = starts[static_cast<unsigned char>(text[at])];
        const std::uint64_t bit = std::uint64_t{1} << (at % 64);
        if (is_word(start)) {
            c.word[at / 64] |= bit;
        } else if (start != other) {
            c.single[at / 64] |= bit;
        } else if (text[at] != ' ') {
            c.refused[at / 64] |= bit;
        }
    }
    return c;
}

#endif

inline int lowest_bit(std::uint64_t bits) {
#if defined(__GNUC__)
    return __builtin_ctzll(bits);
#else
    int n = 0;
    while ((bits & 1u) == 0) {
        bits >>= 1;
        ++n;
    }
    return n;
#endif
}

// Appends the positions of the set bits, lowest first; returns their count.
inline int positions_of(const Mask& mask, unsigned char* out) {
    int n = 0;
    for (std::size_t w = 0; w < mask_words; ++w) {
        for (std::uint64_t bits = mask[w]; bits != 0; bits &= bits - 1) {
            out[n++] = static_cast<unsigned char>(w * 64 + static_cast<std::size_t>(lowest_bit(bits)));
        }
    }
    return n;
}

// The key of the `length` (1 to 8) characters at `at`.
inline Key key_at(const char* at, int length) {
    Key chars = 0;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&chars, at, sizeof chars);
    chars = __builtin_bswap64(chars);
#else
    for (std::size_t i = 0; i < name_width; ++i) chars = chars << 8 | static_cast<unsigned char>(at[i]);
#endif
    const Key kept = ~Key{0} << (64 - 8 * length);
    return (chars & kept) | (blank_key & ~kept);
}

// The bytes of a key equal to `ch`, each as its high bit. Exact for the keys
// of symbols and constants, whose bytes are letters, digits, "." and blanks.
inline Key bytes_equal(Key key, char ch) {
    constexpr Key ones = 0x0101010101010101u;
    constexpr Key highs = 0x8080808080808080u;
    const Key x = key ^ (ones * static_cast<unsigned char>(ch));
    return (x - ones) & ~x & highs;
}

// A symbol or constant key that the full scanner refuses, given its "."
// bytes: a "." in a symbol, a letter or a second "." in a constant. Letters
// are the only bytes of such a key with the bit 0x40.
inline bool refused_word(Key key, Key points, bool is_symbol) {
    if (is_symbol) return points != 0;
    return (key & 0x4040404040404040u) != 0 || (points & (points - 1)) != 0;
}

// The names of one list (symbols or constants) as keys, in their places.
// Places from the count on hold 0, which no name has; the room is even, and
// one place more than the capacity lets an addition write without a test.
template <int Capacity>
struct KeyList {
    static constexpr int room = (Capacity + 2) / 2 * 2;
    alignas(16) std::array<Key, room> keys{};
    int count = 0;

    // Place (0-based) of a key, or `room` when absent. The first eight
    // places are compared together, without a branch; the rest only when
    // the list holds more.
    int place_of(Key key) const {
        std::uint64_t found = std::uint64_t{1} << room | places_found<0>(key, std::make_index_sequence<first_pairs>{});
        if (count > static_cast<int>(2 * first_pairs)) found |= places_found<first_pairs>(key, std::make_index_sequence<room / 2 - first_pairs>{});
        return lowest_bit(found);
    }

private:
    static constexpr std::size_t first_pairs = 4;
    static_assert(room / 2 > first_pairs, "a list has room beyond its first eight places");

    // Bit i set for place i equal to the key, over the pairs from `From` on.
    template <std::size_t From, std::size_t... Pair>
    std::uint64_t places_found(Key key, std::index_sequence<Pair...>) const {
#if KARVEX_SWEEP_SSE2
        const __m128i wanted = _mm_set1_epi64x(static_cast<long long>(key));
        const auto pair_found = [&](std::size_t pair) {
            const __m128i two = _mm_load_si128(reinterpret_cast<const __m128i*>(keys.data() + 2 * pair));
            const __m128i halves = _mm_cmpeq_epi32(two, wanted);
            const __m128i whole = _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_pd(_mm_castsi128_pd(whole))));
        };
#else
        const auto pair_found = [&](std::size_t pair) {
            return static_cast<std::uint64_t>(keys[2 * pair] == key) |
                   static_cast<std::uint64_t>(keys[2 * pair + 1] == key) << 1;
        };
#endif
        std::uint64_t found = 0;
        ((found |= pair_found(From + Pair) << (2 * (From + Pair))), ...);
        return found;
    }
};

class Sweep {
public:
    Sweep(StatementText& text, CompiledStatement& out, Reporter& reporter)
        : text_(text), out_(out), reporter_(reporter), conversion_(out, reporter, Conversion::Mode::trial) {}

    bool run(int scan_length);

private:
    StatementText& text_;
    CompiledStatement& out_;
    Reporter& reporter_;
    Conversion conversion_;
    std::size_t end_ = 0;
    char buffer_[buffer_size];

    // Each token's first position, and each symbol's and constant's last.
    unsigned char token_starts_[positions + 1];
    unsigned char word_ends_[positions];
    int token_count_ = 0;

    KeyList<max_symbols> symbols_;
    KeyList<max_constants> constants_;

    // Positions of the text where a power's second "*" is blanked once the
    // statement is taken.
    std::array<unsigned char, positions> power_blanks_;
    int power_blank_count_ = 0;

    static bool ok(Flow flow) { return flow == Flow::go_on; }

    bool find_tokens();
    bool convert_tokens();
    bool word(int& token, int& word_index);
    bool operand(bool is_symbol, bool decimal, Key key);
    bool operator_at(int& token);
    void take();
};

// Masks to token positions. A statement with a character of no class goes
// to the full scanner.
bool Sweep::find_tokens() {
    const Classes c = classify(buffer_, end_);
    Mask first{};
    Mask last{};
    std::uint64_t refused = 0;
    for (std::size_t w = 0; w < mask_words; ++w) {
        const std::uint64_t word = c.word[w];
        const std::uint64_t before = w > 0 ? c.word[w - 1] >> 63 : 0;
        const std::uint64_t after = w + 1 < mask_words ? c.word[w + 1] << 63 : 0;
        first[w] = (word & ~(word << 1 | before)) | c.single[w];
        last[w] = word & ~(word >> 1 | after);
        // The character 0 that fills the buffer past the end counts for nothing.
        const std::size_t low = w * 64;
        const std::uint64_t inside = end_ >= low + 64 ? ~std::uint64_t{0}
                                     : end_ <= low    ? 0
                                                      : (std::uint64_t{1} << (end_ - low)) - 1;
        refused |= c.refused[w] & inside;
    }
    if (refused != 0) return false;
    token_count_ = positions_of(first, token_starts_);
    positions_of(last, word_ends_);
    token_starts_[token_count_] = static_cast<unsigned char>(end_);  // the end, as the token after the last
    return true;
}

// A key's place (0-based) in its list, a new one added at the end without a
// branch on whether it is new; -1 when the list is full.
template <int Capacity>
int add(KeyList<Capacity>& list, Key key) {
    const int found = list.place_of(key);
    const bool is_new = found == list.room;
    if (is_new && list.count >= Capacity) return -1;
    list.keys[static_cast<std::size_t>(list.count)] = is_new ? key : 0;
    list.count += is_new ? 1 : 0;
    return is_new ? list.count - 1 : found;
}

// A symbol's or a constant's code goes to rpn_list.
bool Sweep::operand(bool is_symbol, bool decimal, Key key) {
    const int place = is_symbol ? add(symbols_, key) : add(constants_, key);
    if (place < 0) return false;
    return ok(conversion_.operand(is_symbol ? symbol_code_base + 1 + place : constant_code(decimal, 1 + place)));
}

// The symbol or constant that is token `token`, the `word_index`-th of the
// text. What follows it decides what it is: before an operator a symbol may
// be a function, before ":" a fluid-type name, at the end "CALC".
bool Sweep::word(int& token, int& word_index) {
    const std::size_t at = token_starts_[token];
    const int length = word_ends_[word_index++] - static_cast<int>(at) + 1;
    const std::size_t next_at = token_starts_[token + 1];
    const Start next = starts[static_cast<unsigned char>(buffer_[next_at])];
    const bool is_symbol = starts[static_cast<unsigned char>(buffer_[at])] == letter;
    // Too long, or going on after a blank: the full scanner's.
    if (length > name_width || is_word(next)) return false;
    const Key key = key_at(buffer_ + at, length);
    const Key points = bytes_equal(key, '.');
    if (refused_word(key, points, is_symbol)) return false;
    const bool decimal = !is_symbol && points != 0;
    if (next == operator_char) {
        const int function = is_symbol ? name_keys::function_code(key) : code_none;
        if (function != code_none) return ok(conversion_.push_waiting(function));
        return operand(is_symbol, decimal, key);
    }
    if (next_at == end_) {
        // "CALC" that is not yet a symbol of the statement, as its last token.
        if (is_symbol && key == name_keys::calc_key && symbols_.place_of(key) == symbols_.room) {
            return ok(conversion_.operand(code_calc));
        }
        return operand(is_symbol, decimal, key);
    }
    if (next != colon || !is_symbol) return false;
    const int fluid = name_keys::fluid_code(key);
    if (fluid == 0) return false;
    ++token;  // the ":"
    return ok(conversion_.fluid_prefix(fluid));
}

bool Sweep::operator_at(int& token) {
    const std::size_t at = token_starts_[token];
    const char ch = buffer_[at];
    if (ch == open_parenthesis) return ok(conversion_.open_parenthesis());
    if (ch == close_parenthesis) return ok(conversion_.close_parenthesis(static_cast<int>(at) + 1));
    // A "*" followed by "*" is the power operator, and the second "*" is
    // blanked; the look-ahead reads the text itself past the scan length.
    const std::size_t next = at + 1;
    char following = buffer_[next];  // character 0 from the end of the text on
    if (next == end_ && next < positions) following = text_[next];
    const int binary_code = binary_code_of(ch);
    const bool power = ch == power_character && following == power_character;
    const bool sign = binary_code == code_subtract && conversion_.minus_is_sign();
    // Without a branch: the position is noted every time and counted for a
    // power, whose second "*" is then no token.
    power_blanks_[static_cast<std::size_t>(power_blank_count_)] = static_cast<unsigned char>(next);
    power_blank_count_ += power ? 1 : 0;
    token += power && next < end_ ? 1 : 0;
    const int code = power ? code_power : (sign ? code_unary_minus : binary_code);
    return ok(conversion_.push_operator(code, power || sign));
}

bool Sweep::convert_tokens() {
    int word_index = 0;
    for (int token = 0; token < token_count_; ++token) {
        const Start start = starts[static_cast<unsigned char>(buffer_[token_starts_[token]])];
        if (is_word(start)) {
            if (!word(token, word_index)) return false;
        } else if (start == operator_char) {
            if (!operator_at(token)) return false;
        } else {
            return false;  // a ":" after no fluid-type name
        }
    }
    return ok(conversion_.finish());
}

// The statement is taken: the lists get their names, the text its blanks,
// and new symbols the symbol table does not know their warnings.
void Sweep::take() {
    for (int i = 0; i < symbols_.count; ++i) {
        name_keys::write_name(symbols_.keys[static_cast<std::size_t>(i)], out_.symbol_list[static_cast<std::size_t>(i)]);
    }
    out_.symbol_count = symbols_.count;
    for (int i = 0; i < constants_.count; ++i) {
        name_keys::write_name(constants_.keys[static_cast<std::size_t>(i)],
                              out_.constant_list[static_cast<std::size_t>(i)]);
    }
    out_.constant_count = constants_.count;
    for (int i = 0; i < power_blank_count_; ++i) text_[power_blanks_[static_cast<std::size_t>(i)]] = ' ';
    for (int i = 0; i < symbols_.count; ++i) {
        const Key key = symbols_.keys[static_cast<std::size_t>(i)];
        if (!name_keys::in_symbol_set(key)) {
            reporter_.write_note(message_line(unknown_symbol_text(name_keys::name_of(key))));
        }
    }
}

bool Sweep::run(int scan_length) {
    end_ = static_cast<std::size_t>(std::clamp(scan_length, 0, statement_positions));
    // Past the end of the text the buffer holds character 0, of no class.
    // A text scanned to its last position is copied at a size known here,
    // which the compiler copies inline.
    if (end_ == positions) {
        std::memcpy(buffer_, text_.data(), positions);
    } else {
        std::memcpy(buffer_, text_.data(), end_);
    }
    std::memset(buffer_ + end_, 0, buffer_size - end_);
    if (!find_tokens() || !convert_tokens()) return false;
    take();
    return true;
}

}  // namespace

bool quick_compile(StatementText& statement, int scan_length, CompiledStatement& out, Reporter& reporter) {
    Sweep sweep(statement, out, reporter);
    return sweep.run(scan_length);
}

}  // namespace karvex
