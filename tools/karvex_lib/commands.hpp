// The commands of karvex-lib over a library already read: what each writes
// to standard output and standard error, and its exit status. Pure: no file
// is touched here.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "karvex_lib/library_file.hpp"

namespace karvex::libtool {

struct Output {
    std::string out;
    std::string err;
    int status = 0;
};

// Names of the two files, as the messages show them.
struct FileNames {
    std::string library = "KARVEXQN.RPN";
    std::string directory = "KARVEXQN.CTX";
};

// One line per defect, exit status 1 when there is any; a line saying the
// library is sound otherwise. `directory` holds the directory copy's bytes
// when the file is there.
Output check_command(const Library& library, const std::optional<std::string>& directory, const FileNames& names);

// One line per equation in library order (not-used numbers too with `all`).
Output list_command(const Library& library, const FileNames& names, bool all, bool json);

// Header fields, lists, codes with their meaning and the infix of each
// equation asked for.
Output show_command(const Library& library, const FileNames& names, const std::vector<EquationId>& ids, bool json);

// The value of one equation on the values given by name.
Output eval_command(const Library& library, const FileNames& names, const EquationId& id,
                    const std::map<std::string, double>& values, bool json);

}  // namespace karvex::libtool
