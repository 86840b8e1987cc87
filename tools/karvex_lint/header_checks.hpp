// What a header card loses or hides in silence: a name cut at 24
// characters, a MIN= or MAX= value cut at 8, and keywords that are not in
// upper case.
#pragma once

#include <string_view>
#include <vector>

#include "karvex_lint/diagnostic.hpp"
#include "source/header_state.hpp"

namespace karvex::lint {

// The truncated and case warnings of a header card the header card parser
// has accepted into `header`. `min_refused` and `max_refused` tell that it
// reported an error on that value.
void check_header(std::string_view card, const HeaderState& header, bool min_refused, bool max_refused,
                  std::vector<Finding>& out);

}  // namespace karvex::lint
