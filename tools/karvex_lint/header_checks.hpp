// What a header card loses or hides in silence: a name cut at 24
// characters, a MIN= or MAX= value cut at 8, and keywords that are not in
// upper case.
#pragma once

#include <string_view>
#include <vector>

#include "karvex_lint/diagnostic.hpp"
#include "library/records.hpp"
#include "source/card.hpp"
#include "source/header_card.hpp"

namespace karvex::lint {

// The truncated, case and header-trap warnings of a header card the header
// card parser has accepted into `fields`, its fields standing at `columns`.
// `min_refused` and `max_refused` tell that it reported an error on that
// value. With `unit_notes` (the parser found no unit keyword), a unit
// keyword in lower case is no warning but a note there.
void check_header(const Card& card, const HeaderFields& fields, const HeaderColumns& columns, bool min_refused,
                  bool max_refused, std::vector<Finding>& out, std::vector<Note>* unit_notes = nullptr);

}  // namespace karvex::lint
