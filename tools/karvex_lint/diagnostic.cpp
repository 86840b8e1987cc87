/*
 * Maps kind names to table places and back, and builds the text key by which a baseline knows a
 * diagnostic again.
 */
#include "karvex_lint/diagnostic.hpp"

#include <cstdint>
#include <cstdio>

namespace karvex::lint {

std::optional<WarningKind> warning_kind_named(std::string_view name) {
    for (int k = 0; k < warning_kind_count; ++k) {
        // The table must keep the enum's order, since the place found is cast straight to
        // WarningKind.
        if (warning_kinds[static_cast<std::size_t>(k)].name == name) return static_cast<WarningKind>(k);
    }
    return std::nullopt;
}

int kind_index(std::string_view name) {
    for (int i = 0; i < error_kind_count; ++i) {
        if (error_kinds[static_cast<std::size_t>(i)].name == name) return i;
    }
    for (int i = 0; i < warning_kind_count; ++i) {
        // With four error kinds ahead, "columns" gets 4 and "control" 5.
        if (warning_kinds[static_cast<std::size_t>(i)].name == name) return error_kind_count + i;
    }
    return -1;
}

std::string_view kind_at(int index) {
    // The index must lie in 0 to kind_count - 1; kind_index's -1 must not be passed on.
    if (index < error_kind_count) return error_kinds[static_cast<std::size_t>(index)].name;
    return warning_kinds[static_cast<std::size_t>(index - error_kind_count)].name;
}

std::string baseline_key(const Diagnostic& d) {
    // FNV-1a over the card without its trailing blanks.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const std::size_t end = d.card.find_last_not_of(' ');
    // For an all-blank card end is npos, and the starting value stands as the hash.
    for (std::size_t i = 0; end != std::string::npos && i <= end; ++i) {
        hash = (hash ^ static_cast<unsigned char>(d.card[i])) * 0x100000001b3ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return d.equation + " " + std::string(d.kind) + " " + hex;
}

}  // namespace karvex::lint
