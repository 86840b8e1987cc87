#include "karvex_lib/command_line.hpp"

#include <cctype>

#include "karvex_lib/number_text.hpp"

namespace karvex::libtool {

namespace {

constexpr std::string_view library_option = "--library";

Invocation refuse(Invocation inv, std::string why) {
    inv.error = std::move(why);
    return inv;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string usage_text() {
    return "Usage: karvex-lib [--library PATH] COMMAND [ARGUMENTS]\n"
           "Reads a compiled equation library and the directory copy KARVEXQN.CTX beside it.\n"
           "\n"
           "Commands:\n"
           "  check                      check every record; exit status 0 only for a sound library\n"
           "  list [--all]               one line per equation: class and number, name, unit system,\n"
           "                             minimum, maximum, counts of symbols, constants and codes;\n"
           "                             --all also lists the not-used numbers\n"
           "  show CLASSNUMBER...        header fields, symbols, constants, RPN codes with their\n"
           "                             meaning, and the expression in infix (e.g. show D1001 L1002)\n"
           "  eval CLASSNUMBER NAME=VALUE...\n"
           "                             the equation's value in double precision; CALC=VALUE gives CALC\n"
           "\n"
           "Options:\n"
           "  --library PATH   the library to read (default KARVEXQN.RPN in the current directory)\n"
           "  --json           one JSON document on standard output (list, show, eval)\n"
           "  --help           print this text\n"
           "\n"
           "Exit status: 0 done, 1 an error or a defect found, 2 a usage error.\n";
}

Invocation parse_command_line(const std::vector<std::string>& words) {
    Invocation inv;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "--help" || w == "-h") {
            inv.command = Command::help;
            inv.error.clear();
            return inv;
        }
        if (w == library_option) {
            if (i + 1 == words.size()) return refuse(inv, "--library needs a path");
            inv.library = words[++i];
        } else if (w.compare(0, library_option.size() + 1, std::string(library_option) + "=") == 0) {
            inv.library = w.substr(library_option.size() + 1);
        } else if (w == "--json") {
            inv.json = true;
        } else if (w == "--all") {
            inv.all = true;
        } else if (w.size() > 1 && w[0] == '-' && w[1] == '-') {
            return refuse(inv, "unknown option " + w);
        } else {
            positional.push_back(w);
        }
    }
    if (inv.library.empty()) return refuse(inv, "--library needs a path");
    if (positional.empty()) return refuse(inv, "no command given");
    const std::string verb = positional[0];
    const std::vector<std::string> args(positional.begin() + 1, positional.end());
    if (verb == "check") inv.command = Command::check;
    else if (verb == "list") inv.command = Command::list;
    else if (verb == "show") inv.command = Command::show;
    else if (verb == "eval") inv.command = Command::eval;
    else return refuse(inv, "unknown command " + verb);

    if (inv.json && inv.command == Command::check) return refuse(inv, "--json is for list, show and eval");
    if (inv.all && inv.command != Command::list) return refuse(inv, "--all is for list");
    if ((inv.command == Command::check || inv.command == Command::list) && !args.empty())
        return refuse(inv, verb + " takes no arguments");
    if (inv.command == Command::show && args.empty()) return refuse(inv, "show needs a class and number such as D1001");
    if (inv.command == Command::eval && args.empty()) return refuse(inv, "eval needs a class and number such as D1001");

    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (inv.command == Command::eval && k > 0) {
            const std::size_t eq = a.find('=');
            if (eq == std::string::npos || eq == 0) return refuse(inv, "not NAME=VALUE: " + a);
            const std::string name = upper(a.substr(0, eq));
            const std::optional<double> value = parse_number(std::string_view(a).substr(eq + 1));
            if (!value) return refuse(inv, "not a number: " + a);
            if (!inv.values.emplace(name, *value).second) return refuse(inv, name + " is given twice");
            continue;
        }
        const std::optional<EquationId> id = parse_equation_id(a);
        if (!id) return refuse(inv, "not a class and number such as D1001: " + a);
        inv.ids.push_back(*id);
    }
    return inv;
}

}  // namespace karvex::libtool
