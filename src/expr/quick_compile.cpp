// The sweep first classifies the whole text at once into bit masks (one bit
// per position), finds every token's first position from them, and then
// converts the tokens in order. No position depends on the handling of the token before it, so
// the work of consecutive tokens overlaps; where a token could go one of
// several ways (symbol or constant, new name or known, function or operand,
// sign or subtraction, power or multiplication), both ways are worked out
// and one is taken, without a branch.
#include "expr/quick_compile.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "expr/expr_messages.hpp"
#include "expr/name_keys.hpp"
#include "expr/operators.hpp"
#include "expr/quick_conversion.hpp"
#include "expr/sweep_simd.hpp"
#include "expr/token_codes.hpp"
#include "expr/unrolled.hpp"
#include "text/bits.hpp"

namespace karvex {
namespace {

using name_keys::blank_key;
using name_keys::Key;

constexpr std::size_t positions = StatementText::size();
constexpr std::size_t chunk = sweep_simd::chunk;              // positions classified in one step
constexpr std::size_t mask_words = (positions + 63) / 64;     // 64 positions a word
constexpr std::size_t buffer_size = mask_words * 64 + chunk;  // room for the last 8-byte read

// One bit per position of the text: bit i of word i / 64 for position i.
// The word after the last is 0, for the reads that cross a word.
using Mask = std::array<std::uint64_t, mask_words + 1>;

using sweep_simd::is_word_char;

// What a token is, by its first character.
enum TokenKind : unsigned char { operator_kind, word_kind, close_kind };

constexpr std::array<TokenKind, 256> make_token_kinds() {
    std::array<TokenKind, 256> kinds{};
    for (int ch = 0; ch < 256; ++ch) {
        if (is_word_char(static_cast<char>(ch))) kinds[static_cast<std::size_t>(ch)] = word_kind;
    }
    kinds[static_cast<unsigned char>(close_parenthesis)] = close_kind;
    return kinds;
}
constexpr std::array<TokenKind, 256> token_kinds = make_token_kinds();

// The classes of the text that the sweep needs, as masks.
struct Classes {
    Mask word{};     // letters, digits and "."
    Mask single{};   // the operators and ":", each a token of its own
    Mask blank{};    // blanks
    Mask refused{};  // characters of no class
};

// The first `Positions` positions of the buffer, the end of the text or
// not: a fixed count of steps, written out.
template <std::size_t Positions>
inline Classes classify(const char* text) {
    Classes c;
    unrolled<mask_words>([&](auto w) {
        std::uint64_t word = 0;
        std::uint64_t single = 0;
        std::uint64_t blank = 0;
        std::uint64_t refused = 0;
        unrolled<64 / chunk>([&](auto step) {
            constexpr std::size_t at = decltype(w)::value * 64 + decltype(step)::value * chunk;
            constexpr unsigned shift = static_cast<unsigned>(decltype(step)::value * chunk);
            if constexpr (at < Positions) {
                const sweep_simd::ChunkClasses k = sweep_simd::classify_chunk(text + at);
                word |= k.word << shift;
                single |= k.single << shift;
                blank |= k.blank << shift;
                refused |= k.refused << shift;
            }
        });
        c.word[w] = word;
        c.single[w] = single;
        c.blank[w] = blank;
        c.refused[w] = refused;
    });
    return c;
}

// For each 8-bit number, the places (0-7) of its set bits, lowest first.
constexpr std::array<std::array<unsigned char, 8>, 256> make_bit_places() {
    std::array<std::array<unsigned char, 8>, 256> places{};
    for (std::size_t byte = 0; byte < places.size(); ++byte) {
        std::size_t n = 0;
        for (unsigned char bit = 0; bit < 8; ++bit) {
            if ((byte >> bit & 1u) != 0) places[byte][n++] = bit;
        }
    }
    return places;
}
constexpr std::array<std::array<unsigned char, 8>, 256> bit_places = make_bit_places();

// Writes the positions of the set bits among the first `Positions`, lowest
// first, eight positions of the mask a step without a branch on the bits;
// returns their count. Up to eight places past the count are written too.
template <std::size_t Positions>
inline std::size_t positions_of(const Mask& mask, unsigned char* out) {
    constexpr std::uint64_t each_byte = 0x0101010101010101u;
    std::size_t n = 0;
    unrolled<(Positions + 7) / 8>([&](auto b) {
        constexpr std::size_t first = decltype(b)::value * 8;
        const auto byte = static_cast<std::size_t>(mask[first / 64] >> (first % 64) & 0xFFu);
        std::uint64_t places;
        std::memcpy(&places, bit_places[byte].data(), sizeof places);
        places += each_byte * first;  // no position reaches 256: no carry between the bytes
        std::memcpy(out + n, &places, sizeof places);
        n += byte_bit_counts[byte];
    });
    return n;
}

// The positions from `at` on that are set in `mask`, as far as the first
// that is not: at least one when `at` is set.
inline int run_length(const Mask& mask, std::size_t at) {
    const std::size_t w = at / 64;
    const unsigned shift = static_cast<unsigned>(at % 64);
    // The next word's bits follow; shifted in two steps, so that a shift of
    // 0 takes none of them.
    const std::uint64_t window = mask[w] >> shift | (mask[w + 1] << 1) << (63 - shift);
    return lowest_bit(~window | std::uint64_t{1} << 63);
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

// The two kinds of names a statement lists.
constexpr std::size_t symbol_kind = 0;
constexpr std::size_t constant_kind = 1;

// The keys of the symbol list and of the constant list, each name in its
// place. Every place from the count on holds the blank key, which no name
// has.
struct NameRoom {
    static constexpr std::size_t group = 8;         // places compared at once
    static constexpr std::size_t room = 3 * group;  // places of each list
    static_assert(static_cast<std::size_t>(max_constants) < room && static_cast<std::size_t>(max_symbols) < room,
                  "each list has a place past its capacity, which an addition may fill before it is refused");

    NameRoom() { std::memset(keys.data(), ' ', sizeof keys); }  // the blank key in every place

    alignas(16) std::array<std::array<Key, room>, 2> keys;
};
static_assert(blank_key == 0x2020202020202020u, "the blank key is eight blanks");

// The two lists: their keys in a NameRoom, their counts in one number (16
// bits each), picked by the kind without a branch.
class NameLists {
public:
    static constexpr std::size_t room = NameRoom::room;

    explicit NameLists(NameRoom& names) : keys_(names.keys[0].data()) {}

    std::size_t count(std::size_t kind) const { return counts_ >> (count_bits * kind) & count_mask; }

    // The place (0-based) of `key` in list `kind`, `room` when it is not
    // there. The first eight places are compared together, without a
    // branch; the rest only when the list holds more.
    std::size_t place_of(std::size_t kind, Key key) const {
        const Key* keys = keys_ + room * kind;
        std::uint64_t found = std::uint64_t{1} << (2 * room) | places_found(keys, key);
        if (count(kind) > NameRoom::group) {
            found |= places_found(keys + NameRoom::group, key) << 2 * NameRoom::group |
                     places_found(keys + 2 * NameRoom::group, key) << 4 * NameRoom::group;
        }
        return static_cast<std::size_t>(lowest_bit(found)) / 2;
    }

    // Puts `key` at the end of list `kind` when `add` is 1; when it is 0, the
    // place written keeps the blank key. False when the list is then over its
    // capacity.
    bool add(std::size_t kind, Key key, std::size_t add) {
        const std::size_t place = count(kind);
        const Key kept = 0 - static_cast<Key>(add);
        keys_[room * kind + place] = (key & kept) | (blank_key & ~kept);
        counts_ += add << (count_bits * kind);
        return place + add <= (kind == symbol_kind ? std::size_t{max_symbols} : std::size_t{max_constants});
    }

private:
    static constexpr unsigned count_bits = 16;
    static constexpr std::size_t count_mask = 0xFFFFu;

    Key* keys_;
    std::size_t counts_ = 0;

    // Bit 2i set for each of the eight places i from `keys` on that holds
    // `key`.
    static std::uint64_t places_found(const Key* keys, Key key) { return sweep_simd::eight_keys_equal(keys, key); }
};

// What each operator character gives: its code, the code below which it
// pops, and whether it opens a level. A "-" and a "*" may turn out to be a
// sign or a power, which pop nothing. ":" gives code 0: it ends a fluid-type
// name, which takes it; alone it is the full scanner's.
struct OperatorToken {
    int code;
    int threshold;
    std::size_t opens;
};

constexpr std::array<OperatorToken, 256> make_operator_tokens() {
    std::array<OperatorToken, 256> tokens{};
    for (const Operator& op : binary_operators) {
        if (op.text.size() == 1) tokens[static_cast<unsigned char>(op.text[0])] = {op.code, op.code, 0};
    }
    tokens[static_cast<unsigned char>(open_parenthesis)] = {QuickConversionRoom::parenthesis_mark, 0, 1};
    return tokens;
}
constexpr std::array<OperatorToken, 256> operator_tokens = make_operator_tokens();

// The codes a symbol or constant of each kind (and, for a constant, with a
// decimal point or without) counts its place from.
constexpr std::array<int, 4> code_bases{symbol_code_base, symbol_code_base, integer_code_base, decimal_code_base};

class Sweep {
public:
    Sweep(StatementText& text, CompiledStatement& out, Reporter& reporter)
        : text_(text), out_(out), reporter_(reporter) {}

    bool run(int scan_length);

private:
    StatementText& text_;
    CompiledStatement& out_;
    Reporter& reporter_;
    std::size_t end_ = 0;
    char after_end_ = 0;  // the character just past the scan length, for the power look-ahead
    alignas(16) char buffer_[buffer_size];

    Mask word_{};
    // Each token's first position; the end of the text stands after the
    // last. Room for the positions written past the count.
    unsigned char token_starts_[positions + 8 + 1];
    std::size_t token_count_ = 0;

    NameRoom names_;
    QuickConversionRoom conversion_;

    // The positions of the text where a power's second "*" is blanked once
    // the statement is taken; read below their count alone.
    std::array<std::uint16_t, positions> power_blanks_;

    bool find_tokens();
    template <std::size_t Positions>
    bool find_tokens_within();
    bool convert_tokens();
    bool word(std::size_t& token, std::size_t at, NameLists& names, QuickConversion& conversion);
    bool operator_token(std::size_t& token, std::size_t at, char ch, std::size_t& powers, QuickConversion& conversion);
    void take(const NameLists& names, const QuickConversion& conversion, std::size_t powers);
};

// Masks to token positions. A statement with a character of no class, a
// symbol or constant that goes on after a blank, or more tokens than the
// quick conversion takes goes to the full scanner.
bool Sweep::find_tokens() {
    // A statement of one card is classified as far as its card goes.
    constexpr std::size_t one_card = (static_cast<std::size_t>(card_positions) + chunk - 1) / chunk * chunk;
    return end_ <= one_card ? find_tokens_within<one_card>() : find_tokens_within<positions>();
}

template <std::size_t Positions>
bool Sweep::find_tokens_within() {
    const Classes c = classify<Positions>(buffer_);
    // The text past the end counts for nothing.
    Mask single{};
    Mask blank{};
    std::uint64_t refused = 0;
    for (std::size_t w = 0; w < mask_words; ++w) {
        const std::size_t low = w * 64;
        const std::size_t inside_count = std::min<std::size_t>(end_ > low ? end_ - low : 0, 64);
        const std::uint64_t inside =
            ((std::uint64_t{1} << (inside_count % 64)) - 1) | (0 - static_cast<std::uint64_t>(inside_count / 64));
        word_[w] = c.word[w] & inside;
        single[w] = c.single[w] & inside;
        blank[w] = c.blank[w] & inside;
        refused |= c.refused[w] & inside;
    }
    Mask first{};
    std::uint64_t joined = 0;
    std::uint64_t carry = 0;
    std::uint64_t last_before = 0;
    for (std::size_t w = 0; w < mask_words; ++w) {
        const std::uint64_t word = word_[w];
        const std::uint64_t before = w > 0 ? word_[w - 1] >> 63 : 0;
        const std::uint64_t after = word_[w + 1] << 63;
        first[w] = (word & ~(word << 1 | before)) | single[w];
        // A symbol or constant followed by blanks and then by a letter, a
        // digit or ".": adding each last position of one, moved on by one
        // position, to the blanks carries through the blanks that follow
        // it, onto the first position after them.
        const std::uint64_t last = word & ~(word >> 1 | after);
        const std::uint64_t moved = last << 1 | last_before >> 63;
        last_before = last;
        const std::uint64_t partial = blank[w] + moved;
        const std::uint64_t sum = partial + carry;
        carry = static_cast<std::uint64_t>(partial < moved) | static_cast<std::uint64_t>(sum < partial);
        joined |= sum & ~blank[w] & word;
    }
    if ((refused | joined) != 0) return false;
    token_count_ = positions_of<Positions>(first, token_starts_);
    if (token_count_ > QuickConversionRoom::max_tokens) return false;
    token_starts_[token_count_] = static_cast<unsigned char>(end_);  // the end, as the token after the last
    return true;
}

// The symbol or constant that is token `token`. What follows it decides what
// it is: before an operator a symbol may be a function, before ":" a
// fluid-type name, at the end "CALC".
bool Sweep::word(std::size_t& token, std::size_t at, NameLists& names, QuickConversion& conversion) {
    const std::size_t next_at = token_starts_[token + 1];
    const int length = run_length(word_, at);
    if (length > name_width) return false;
    const Key key = key_at(buffer_ + at, length);
    // A symbol starts with a letter, a constant with a digit or ".".
    const std::size_t kind = key < Key{'A'} << 56 ? constant_kind : symbol_kind;
    // A "." in a symbol; a letter or a second "." in a constant. Letters are
    // the only bytes of such a key with the bit 0x40.
    const Key points = bytes_equal(key, '.');
    const Key refused = (points & (points - kind)) | (key & 0x4040404040404040u & (0 - static_cast<Key>(kind)));
    if (refused != 0) return false;
    if (buffer_[next_at] == fluid_mark) {
        const int fluid = kind == symbol_kind ? name_keys::fluid_code(key) : 0;
        if (fluid == 0) return false;
        ++token;  // the ":"
        return conversion.fluid_prefix(fluid);
    }

    // An operator or the end of the text follows.
    const std::size_t at_end = next_at == end_ ? 1 : 0;
    const int function = name_keys::function_code(key) & (static_cast<int>(at_end) - 1);
    const std::size_t found = names.place_of(kind, key);
    const std::size_t is_new = found == NameLists::room ? 1 : 0;
    // "CALC" that is not yet a symbol of the statement, as its last token.
    const std::size_t calc = at_end & is_new & (key == name_keys::calc_key ? 1 : 0);
    // A name already listed stands below the count; a new one takes it.
    const std::size_t place = std::min(found, names.count(kind));
    if (!names.add(kind, key, is_new & (calc ^ 1) & (function == code_none ? 1 : 0))) return false;
    const int code = code_bases[2 * kind + (points != 0 ? 1 : 0)] + 1 + static_cast<int>(place);
    conversion.word(calc != 0 ? code_calc : code, function);
    return true;
}

bool Sweep::operator_token(std::size_t& token, std::size_t at, char ch, std::size_t& powers,
                           QuickConversion& conversion) {
    const OperatorToken& op = operator_tokens[static_cast<unsigned char>(ch)];
    if (op.code == 0) return false;  // a ":" after no fluid-type name
    // A "*" followed by "*" is the power operator, and the second "*" is
    // blanked; the look-ahead reads the text itself past the scan length.
    const std::size_t next = at + 1;
    const char following = next == end_ ? after_end_ : buffer_[next];
    const int power = static_cast<int>(ch == power_character) & static_cast<int>(following == power_character);
    const int sign = static_cast<int>(ch == '-') & static_cast<int>(conversion.minus_is_sign());
    power_blanks_[powers] = static_cast<std::uint16_t>(next * static_cast<std::size_t>(power));
    powers += static_cast<std::size_t>(power);
    token += static_cast<std::size_t>(power & static_cast<int>(next < end_));  // the second "*" is no token then
    // A power is written "*" and a sign "-": each takes the place of the
    // code of its character, and waits.
    const int code = op.code - power * (code_multiply - code_power) - sign * (code_subtract - code_unary_minus);
    return conversion.push_operator(code, op.threshold & -static_cast<int>((power | sign) == 0), op.opens);
}

bool Sweep::convert_tokens() {
    NameLists names(names_);
    QuickConversion conversion(conversion_);
    std::size_t powers = 0;
    for (std::size_t token = 0; token < token_count_; ++token) {
        const std::size_t at = token_starts_[token];
        const char ch = buffer_[at];
        const TokenKind kind = token_kinds[static_cast<unsigned char>(ch)];
        bool ok;
        if (kind == word_kind) {
            ok = word(token, at, names, conversion);
        } else if (kind == close_kind) {
            ok = conversion.close_parenthesis();
        } else {
            ok = operator_token(token, at, ch, powers, conversion);
        }
        if (!ok) return false;
    }
    if (!conversion.finish()) return false;
    take(names, conversion, powers);
    return true;
}

// The statement is taken: the lists get their names (blank places past the
// counts), the text its blanks, and new symbols the symbol table does not
// know their warnings.
void Sweep::take(const NameLists& names, const QuickConversion& conversion, std::size_t powers) {
    const Key* symbols = names_.keys[symbol_kind].data();
    const Key* constants = names_.keys[constant_kind].data();
    const std::size_t symbol_count = names.count(symbol_kind);
    const std::size_t constant_count = names.count(constant_kind);
    for (std::size_t i = 0; i < out_.symbol_list.size(); ++i) name_keys::write_name(symbols[i], out_.symbol_list[i]);
    for (std::size_t i = 0; i < out_.constant_list.size(); ++i) {
        name_keys::write_name(constants[i], out_.constant_list[i]);
    }
    out_.symbol_count = static_cast<int>(symbol_count);
    out_.constant_count = static_cast<int>(constant_count);
    conversion.write_codes(out_);
    for (std::size_t i = 0; i < powers; ++i) text_[power_blanks_[i]] = ' ';
    for (std::size_t i = 0; i < symbol_count; ++i) {
        if (!name_keys::in_symbol_set(symbols[i])) {
            const Name name = name_keys::name_of(symbols[i]);
            reporter_.write_note_at(message_line(unknown_symbol_text(name)),
                                    {MessageKind::unknown_symbol, 0, 0, name.view()});
        }
    }
}

bool Sweep::run(int scan_length) {
    end_ = static_cast<std::size_t>(std::clamp(scan_length, 0, statement_positions));
    after_end_ = end_ < positions ? text_[end_] : '\0';
    // The whole text, at a size known here, which the compiler copies
    // inline; the masks leave out what stands past the end, and the
    // character there reads as 0, of no class.
    std::memcpy(buffer_, text_.data(), positions);
    std::memset(buffer_ + positions, 0, buffer_size - positions);
    buffer_[end_] = '\0';
    return find_tokens() && convert_tokens();
}

}  // namespace

bool quick_compile(StatementText& statement, int scan_length, CompiledStatement& out, Reporter& reporter) {
    Sweep sweep(statement, out, reporter);
    return sweep.run(scan_length);
}

}  // namespace karvex
