#include "expr/statement_work.hpp"

#include <algorithm>

#include "expr/expr_messages.hpp"

namespace karvex {

void StatementWork::clear_token() {
    std::fill(token.begin(), token.end(), ' ');  // the buffer always holds 8 characters
    token_length = 0;
    in_symbol = false;
    in_constant = false;
    decimal_seen = false;
}

Flow Compilation::fail(std::string_view text) {
    reporter.write_error(message_line(text));
    return Flow::run_stop;
}

Flow emit_code(Compilation& c, int code) {
    if (c.out.rpn_count >= max_codes) return c.fail(too_many_codes_text);
    c.out.rpn_list[static_cast<std::size_t>(c.out.rpn_count)] = code;
    ++c.out.rpn_count;
    return Flow::go_on;
}

Flow add_symbol(Compilation& c, std::string_view name, int& place) {
    if (c.out.symbol_count >= max_symbols) return c.fail(too_many_symbols_text);
    c.out.symbol_list[static_cast<std::size_t>(c.out.symbol_count)].assign(name);
    place = ++c.out.symbol_count;
    return Flow::go_on;
}

Flow add_constant(Compilation& c, std::string_view text, int& place) {
    if (c.out.constant_count >= max_constants) return c.fail(too_many_constants_text);
    c.out.constant_list[static_cast<std::size_t>(c.out.constant_count)].assign(text);
    place = ++c.out.constant_count;
    return Flow::go_on;
}

}  // namespace karvex
