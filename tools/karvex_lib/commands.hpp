// The commands of karvex-lib over a library already opened: what each writes
// to standard output and standard error, and its exit status. No file is
// opened here; output is written as it is made, one equation at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "karvex_lib/check.hpp"
#include "karvex_lib/equation_text.hpp"
#include "karvex_lib/evaluate.hpp"
#include "karvex_lib/library_file.hpp"

namespace karvex::libtool {

// Names of the two files, as the messages show them.
struct FileNames {
    std::string library = "KARVEXQN.RPN";
    std::string directory = "KARVEXQN.CTX";
};

// One line per defect, and their count on standard error, exit status 1
// when there is any; a line saying the library is sound otherwise. A directory copy that is checked and cannot
// be opened is a defect.
int check_command(const Library& library, const DirectoryCopy& directory, const FileNames& names, Streams io);

// One line per equation in library order (not-used numbers too with `all`).
int list_command(const Library& library, const FileNames& names, bool all, bool json, Streams io);

// Header fields, lists, codes with their meaning and the infix of each
// equation asked for.
int show_command(const Library& library, const FileNames& names, const std::vector<EquationId>& ids, bool json,
                 Streams io);

// How eval and sweep evaluate and print values: significant digits (0 for
// the shortest text that reads back exactly), and what a fluid code does.
struct ValueOptions {
    int precision = 0;
    Fluid fluid = Fluid::refuse;
};

// What every output format says of --fluid identity.
inline constexpr const char* fluid_identity_note = "fluid prefixes taken as absent (--fluid identity)";

// The value of one equation on the values given by name, flagged when it
// lies outside the header's MIN or MAX.
int eval_command(const Library& library, const FileNames& names, const EquationId& id,
                 const std::map<std::string, double>& values, const ValueOptions& options, bool json, Streams io);

// The refusal of values the equation has no symbol for; false, with one
// error line per name, when there is any.
bool names_known(const CompiledStatement& body, const EquationId& id, const std::vector<std::string>& names,
                 std::ostream& err);

}  // namespace karvex::libtool
