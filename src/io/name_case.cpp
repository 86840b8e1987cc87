/*
 * Compares each entry of one directory with the wanted name, byte by byte in upper case, and
 * returns a path only when exactly one entry matched.
 */
#include "io/name_case.hpp"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace karvex {

std::string find_unique_case_match(const std::string& directory, const std::string& name) {
    std::error_code ec;
    std::string match;
    int matches = 0;
    // A directory that cannot be opened sets ec, so the loop never runs and the result is empty,
    // with no exception.
    for (auto it = std::filesystem::directory_iterator(directory, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            // The casts matter because toupper is undefined for a negative char.
            same = std::toupper(static_cast<unsigned char>(candidate[i])) ==
                   std::toupper(static_cast<unsigned char>(name[i]));
        }
        if (same) {
            match = it->path().string();
            ++matches;
        }
    }
    return matches == 1 ? match : std::string();
}

}  // namespace karvex
