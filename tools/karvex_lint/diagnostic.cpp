#include "karvex_lint/diagnostic.hpp"

namespace karvex::lint {

std::optional<WarningKind> warning_kind_named(std::string_view name) {
    for (int k = 0; k < warning_kind_count; ++k) {
        if (warning_kinds[static_cast<std::size_t>(k)].name == name) return static_cast<WarningKind>(k);
    }
    return std::nullopt;
}

}  // namespace karvex::lint
