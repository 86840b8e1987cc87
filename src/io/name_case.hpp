// Finding a file by a name that may differ in case, for file systems whose
// names are case-sensitive.
#pragma once

#include <string>

namespace karvex {

// The path of the one file in `directory` whose name equals `name` without
// regard to case; empty when there is none or more than one.
std::string find_unique_case_match(const std::string& directory, const std::string& name);

}  // namespace karvex
