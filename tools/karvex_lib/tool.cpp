#include "karvex_lib/tool.hpp"

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/tool_output.hpp"
#include "karvex/version.hpp"
#include "karvex_lib/command_line.hpp"
#include "karvex_lib/commands.hpp"
#include "karvex_lib/diff.hpp"
#include "karvex_lib/report.hpp"
#include "karvex_lib/sweep.hpp"

namespace karvex::libtool {

namespace {

// Writes the chart; the error on `err` when the file cannot be written.
bool write_chart(const std::string& path, const std::string& svg, std::ostream& err) {
    const int code = tools::write_whole_file(path, svg);
    if (code == 0) return true;
    err << program_prefix << "error writing " << path << ": " << std::strerror(code) << "\n";
    return false;
}

// True when both paths name one file that exists (the same device and
// file number, whatever the paths' texts).
bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The refusal of an output file that is one of the command's inputs, which
// writing it would destroy before or while it is read; empty when it is none.
std::string output_over_input(const std::string& option, const std::string& output, const FileNames& inputs) {
    const std::string named = option + " " + output + " is ";
    if (same_file(output, inputs.library)) return named + "the library " + inputs.library + ", which is read";
    if (same_file(output, inputs.directory))
        return named + "the directory copy " + inputs.directory + " of the library";
    return {};
}

ValueOptions value_options(const Invocation& inv) {
    return ValueOptions{inv.precision, inv.fluid_identity ? Fluid::identity : Fluid::refuse};
}

// A side of diff: a library when its first record is a control record,
// otherwise a source, compiled in memory. A file that is neither is refused
// as a library that cannot be read, or with the source's first error.
int diff(const Invocation& inv, Streams io) {
    const std::unique_ptr<FileBytes> old_bytes = FileBytes::open(inv.libraries[0]);
    const std::unique_ptr<FileBytes> new_bytes = FileBytes::open(inv.libraries[1]);
    for (const auto* file : {&old_bytes, &new_bytes}) {
        if (*file == nullptr) {
            io.err << program_prefix << "cannot read " << inv.libraries[file == &old_bytes ? 0 : 1] << "\n";
            return 2;
        }
    }
    const Library old_library(*old_bytes);
    const Library new_library(*new_bytes);
    CompiledSource sources[2];
    DiffSide sides[2];
    const Library* libraries[2] = {&old_library, &new_library};
    for (int k = 0; k < 2; ++k) {
        sides[k].name = inv.libraries[static_cast<std::size_t>(k)];
        if (libraries[k]->layout()) {
            sides[k].library = libraries[k];
            continue;
        }
        sources[k] = compile_source(sides[k].name);
        if (sources[k].headers == 0) {
            // Neither a library nor a source with an equation: refused as a library.
            sides[k].library = libraries[k];
            continue;
        }
        if (!sources[k].compiled) {
            io.err << program_prefix << sides[k].name << " is neither an equation library nor a source that compiles: "
                   << sources[k].error << "\n";
            return 2;
        }
        sides[k].source = &sources[k];
    }
    return diff_command(sides[0], sides[1], inv.json, io);
}

}  // namespace

int run_tool(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    const Invocation inv = parse_command_line(words);
    if (!inv.error.empty()) {
        err << usage_error_text(inv.error);
        return 2;
    }
    const Streams io{out, err};
    switch (inv.command) {
        case Command::help: out << usage_text(); return 0;
        case Command::version: out << "karvex-lib " << project_version << "\n"; return 0;
        case Command::diff: return diff(inv, io);
        default: break;
    }

    FileNames names;
    names.library = inv.library;
    names.directory = directory_beside(inv.library);
    if (!inv.svg.empty()) {
        if (const std::string why = output_over_input("--svg", inv.svg, names); !why.empty()) {
            err << program_prefix << why << "\n";
            return 2;
        }
    }
    if (!inv.html.empty()) {
        std::string why = output_over_input("--html", inv.html, names);
        if (why.empty() && !inv.source.empty() && same_file(inv.html, inv.source))
            why = "--html " + inv.html + " is the source " + inv.source + ", which is read";
        if (!why.empty()) {
            err << program_prefix << why << "\n";
            return 2;
        }
    }
    const std::unique_ptr<FileBytes> bytes = FileBytes::open(names.library);
    if (bytes == nullptr) {
        err << program_prefix << "cannot read " << names.library << "\n";
        return 1;
    }
    const Library library(*bytes);
    switch (inv.command) {
        case Command::check: {
            if (inv.no_directory) return check_command(library, DirectoryCopy{}, names, io);
            std::string why;
            const std::unique_ptr<FileBytes> directory = FileBytes::open(names.directory, &why);
            return check_command(library, DirectoryCopy{true, directory.get(), why}, names, io);
        }
        case Command::list: return list_command(library, names, inv.all, inv.json, io);
        case Command::show: return show_command(library, names, inv.ids, inv.json, io);
        case Command::eval: return eval_command(library, names, inv.ids.front(), inv.values, value_options(inv), inv.json, io);
        case Command::sweep: {
            const TableFormat format = inv.json ? TableFormat::json : inv.csv ? TableFormat::csv : TableFormat::text;
            std::string chart;
            const int status = sweep_command(library, names, inv.ids.front(), inv.range, inv.grid, inv.values,
                                             SweepOptions{value_options(inv), inv.log}, format,
                                             inv.svg.empty() ? nullptr : &chart, io);
            if (status != 0 || inv.svg.empty()) return status;
            return write_chart(inv.svg, chart, err) ? 0 : tools::status_unwritten;
        }
        case Command::report: return report_command(library, names.library, inv.source, inv.html, io);
        default: return 2;
    }
}

}  // namespace karvex::libtool
