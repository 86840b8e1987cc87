#include "karvex_lib/tool.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "karvex_lib/command_line.hpp"
#include "karvex_lib/commands.hpp"

namespace karvex::libtool {

namespace {

constexpr const char* directory_name = "KARVEXQN.CTX";

// The whole file, or no value when it cannot be opened.
std::optional<std::string> read_bytes(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

}  // namespace

int run_tool(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    const Invocation inv = parse_command_line(words);
    if (!inv.error.empty()) {
        err << "karvex-lib: " << inv.error << "\n" << usage_text();
        return 2;
    }
    if (inv.command == Command::help) {
        out << usage_text();
        return 0;
    }
    const std::filesystem::path library_path(inv.library);
    const std::filesystem::path directory_path = library_path.parent_path() / directory_name;
    const std::optional<std::string> bytes = read_bytes(library_path);
    if (!bytes) {
        err << "karvex-lib: cannot read " << inv.library << "\n";
        return 1;
    }
    FileNames names;
    names.library = inv.library;
    names.directory = directory_path.string();
    const Library library(frame_records(*bytes));

    Output result;
    switch (inv.command) {
        case Command::check: result = check_command(library, read_bytes(directory_path), names); break;
        case Command::list: result = list_command(library, names, inv.all, inv.json); break;
        case Command::show: result = show_command(library, names, inv.ids, inv.json); break;
        case Command::eval: result = eval_command(library, names, inv.ids.front(), inv.values, inv.json); break;
        case Command::help: break;
    }
    out << result.out;
    err << result.err;
    return result.status;
}

}  // namespace karvex::libtool
