/*
 * Turns the words after the program name into one Invocation. CLI11 collects options and
 * positional words first; the code after it refuses leftovers, checks which options the chosen
 * command allows, and then reads the arguments as that command needs them. A usage error is not
 * thrown to the caller: it is left as text in the result's error field, and the first one found
 * ends the work. The caller must look at that field before using the rest, since the other fields
 * may be only partly filled.
 */
#include "karvex_lib/command_line.hpp"

#include <algorithm>
#include <cctype>

#include <CLI/CLI.hpp>

#include "karvex/version.hpp"
#include "karvex_lib/limits.hpp"
#include "karvex_lib/number_text.hpp"

namespace karvex::libtool {

namespace {

struct CommandName {
    Command command;
    const char* name;
};
// Serves twice: to register the subcommands with the parser and to find which one was chosen. A
// command missing here cannot be typed; help and version are set from their flags instead.
constexpr CommandName command_names[] = {{Command::check, "check"}, {Command::list, "list"},
                                         {Command::show, "show"},   {Command::eval, "eval"},
                                         {Command::diff, "diff"},   {Command::sweep, "sweep"},
                                         {Command::report, "report"}};

// The options after the library's, and the commands each is for.
struct OptionRule {
    const char* name;
    std::vector<Command> commands;
    const char* for_text;
};
// Checked after parsing, since the parser takes each option with any command. The third text ends
// the refusal, as in "--csv is for sweep". Each name here must also be registered in
// parse_command_line, because looking up an unregistered option throws.
const OptionRule option_rules[] = {
    {"--json", {Command::list, Command::show, Command::eval, Command::diff, Command::sweep},
     "list, show, eval, diff and sweep"},
    {"--all", {Command::list}, "list"},
    {"--no-directory", {Command::check}, "check"},
    {"--csv", {Command::sweep}, "sweep"},
    {"--svg", {Command::sweep}, "sweep"},
    {"--precision", {Command::eval, Command::sweep}, "eval and sweep"},
    {"--fluid", {Command::eval, Command::sweep}, "eval and sweep"},
    {"--log", {Command::sweep}, "sweep"},
    {"--html", {Command::report}, "report"},
    {"--source", {Command::report}, "report"},
};

std::string upper(std::string text) {
    // The cast to unsigned char comes first because toupper is undefined for negative values,
    // which a plain char above 127 can have.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Takes a copy, so what was parsed before the error, such as the command, stays in the result.
Invocation refuse(Invocation inv, std::string why) {
    inv.error = std::move(why);
    return inv;
}

// NAME=TEXT split at its first "=", the name in upper case; no value when
// there is no "=" or nothing before it.
std::optional<std::pair<std::string, std::string>> assignment(const std::string& word) {
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    // Only the first "=" splits, so "pres=1=2" gives the name PRES and the text "1=2", which is
    // then refused as a number.
    return std::make_pair(upper(word.substr(0, eq)), word.substr(eq + 1));
}

// FROM:TO or FROM:TO:STEPS; the error when it is not.
std::string read_range(const std::string& name, const std::string& text, Range& range) {
    const std::string word = name + "=" + text;
    const std::size_t first = text.find(':');
    // The caller has already seen a colon in text, so first is a real position here. Without one,
    // first + 1 would wrap to 0.
    const std::size_t second = text.find(':', first + 1);
    const std::optional<double> from = parse_number(std::string_view(text).substr(0, first));
    // With no second colon, npos is passed on as the length and TO runs to the end of the text.
    const std::optional<double> to =
        parse_number(std::string_view(text).substr(first + 1, second == std::string::npos ? second : second - first - 1));
    if (!from || !to) return "not NAME=FROM:TO[:STEPS] with two numbers: " + word;
    if (*from == *to) return "the range is empty, FROM and TO are equal: " + word;
    range = Range{name, *from, *to, default_steps};
    if (second == std::string::npos) return {};
    const std::string steps = text.substr(second + 1);
    // At most six digits are let through, so stoi can neither throw nor overflow. Signs, blanks
    // and an empty STEPS, as in 0:100:, become 0 and fail the check below.
    const bool digits = !steps.empty() && steps.size() <= 6 &&
                        std::all_of(steps.begin(), steps.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int n = digits ? std::stoi(steps) : 0;
    if (n < 2 || n > most_steps)
        return "STEPS is not a whole number from 2 to " + std::to_string(most_steps) + ": " + word;
    range.steps = n;
    return {};
}

// The arguments of eval and sweep after the class and number: NAME=VALUE
// each, and for sweep one NAME=FROM:TO[:STEPS].
std::string read_values(Invocation& inv, const std::vector<std::string>& args) {
    bool have_range = false;
    for (const std::string& a : args) {
        const auto nv = assignment(a);
        if (!nv) return "not NAME=VALUE: " + a;
        const auto& [name, text] = *nv;
        // A name may be used once over all three places. inv.range is looked at only when
        // have_range is set, since before that it holds defaults.
        if (inv.values.count(name) != 0 || (have_range && inv.range.name == name) ||
            (inv.grid && inv.grid->name == name))
            return name + " is given twice";
        // Only sweep gives the colon a meaning; for eval the text goes on to parse_number as it
        // stands.
        if (inv.command == Command::sweep && text.find(':') != std::string::npos) {
            if (inv.grid) return "sweep takes at most two NAME=FROM:TO[:STEPS]: " + a;
            Range range;
            if (std::string why = read_range(name, text, range); !why.empty()) return why;
            if (have_range) {
                // The first range on the line is the swept one and the second becomes the grid, so
                // their order matters. The limit is on the product: 200 by 50 steps gives 10000
                // points and passes, 200 by 51 gives 10200 and is refused. Each factor is at most
                // most_steps, so the product fits an int.
                inv.grid = range;
                if (inv.range.steps * range.steps > most_grid_points)
                    return "a grid of " + std::to_string(inv.range.steps) + " by " + std::to_string(range.steps) +
                           " points is more than " + std::to_string(most_grid_points);
            } else {
                inv.range = range;
            }
            have_range = true;
            continue;
        }
        const std::optional<double> value = parse_number(text);
        if (!value) return "not a number: " + a;
        inv.values.emplace(name, *value);
    }
    if (inv.command == Command::sweep && !have_range) return "sweep needs NAME=FROM:TO[:STEPS], such as PRES=0:100";
    return {};
}

// The class and number arguments, or the error.
std::string read_ids(Invocation& inv, const std::vector<std::string>& args) {
    // Keeps the order given and any repeats; an error leaves the ids read before it in inv.ids.
    for (const std::string& a : args) {
        const std::optional<EquationId> id = parse_equation_id(a);
        if (!id) return "not a class and number such as D1001: " + a;
        inv.ids.push_back(*id);
    }
    return {};
}

}  // namespace

std::string usage_text() {
    // The default of 11 steps and the limit of 10000 are written out here, apart from
    // default_steps and most_steps, so a change to those constants needs a change to this text as
    // well.
    return "Usage: karvex-lib [--library PATH] COMMAND [ARGUMENTS]\n"
           "Reads a compiled equation library and the directory copy KARVEXQN.CTX beside it.\n"
           "\n"
           "Commands:\n"
           "  check [--no-directory]     check every record and the directory copy; exit status 0 only\n"
           "                             for a sound library; --no-directory checks the library alone\n"
           "  list [--all]               one line per equation: class and number, name, unit system,\n"
           "                             minimum, maximum, counts of symbols, constants and codes;\n"
           "                             --all also lists the not-used numbers\n"
           "  show CLASSNUMBER...        header fields, symbols, constants, RPN codes with their\n"
           "                             meaning, the expression in infix with every grouping and the\n"
           "                             shortest text that compiles back (e.g. show D1001 L1002)\n"
           "  eval CLASSNUMBER NAME=VALUE...\n"
           "                             the equation's value in double precision; CALC=VALUE gives CALC\n"
           "  sweep CLASSNUMBER NAME=FROM:TO[:STEPS] [NAME2=FROM:TO[:STEPS]] NAME=VALUE...\n"
           "                             the value at STEPS points from FROM to TO (default 11, at most\n"
           "                             10000); --csv or --json for the table, --svg FILE for a chart;\n"
           "                             a second range gives a grid, and a chart of a curve for each of\n"
           "                             its values\n"
           "  diff OLD NEW               the equations added, removed or changed from OLD to NEW, each a\n"
           "                             library or a source (compiled in memory); exit status 0 when\n"
           "                             they hold the same equations,\n"
           "                             1 when they differ, 2 when one cannot be read\n"
           "  report --html FILE [--source SOURCE]\n"
           "                             one self-contained HTML page of every equation, in a table\n"
           "                             that sorts and filters, each with its infix, exact text, codes,\n"
           "                             a chart over MIN..MAX (one symbol) and the lint's findings on SOURCE\n"
           "\n"
           "Options:\n"
           "  --library PATH   the library to read (default KARVEXQN.RPN in the current directory)\n"
           "  --json           one JSON document on standard output (list, show, eval, diff, sweep)\n"
           "  --csv            sweep: the table as comma-separated values\n"
           "  --svg FILE       sweep: also write the values as a line chart to FILE\n"
           "  --no-directory   check: the library alone, without its directory copy\n"
           "  --precision N    eval, sweep: values with N significant digits (1-17; default the\n"
           "                   shortest text that reads back exactly)\n"
           "  --fluid identity eval, sweep: evaluate as if the fluid prefixes were absent (marked)\n"
           "  --log            sweep: points and chart axis on a logarithmic scale (FROM, TO above 0)\n"
           "  --html FILE      report: the page's file\n"
           "  --source FILE    report: the source to lint for the page\n"
           "  --help           print this text\n"
           "  --version        print the version\n"
           "\n"
           "Exit status: 0 done, 1 an error or a defect found, 2 a usage error or output that\n"
           "could not be written.\n";
}

std::string usage_error_text(const std::string& error) {
    return "karvex-lib: " + error + "\nTry 'karvex-lib --help'.\n";
}

Invocation parse_command_line(const std::vector<std::string>& words) {
    Invocation inv;
    CLI::App app;
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", std::string("karvex-lib ") + project_version);
    // Words that fit nothing are refused below, by name.
    app.allow_extras();
    // A lower bound of 0 lets a line without a command through the parser, so that it is refused
    // below with this program's own wording.
    app.require_subcommand(0, 1);
    CLI::Option* library = app.add_option("--library", inv.library)->type_name("PATH");
    app.add_flag("--json", inv.json);
    app.add_flag("--all", inv.all);
    app.add_flag("--csv", inv.csv);
    app.add_flag("--no-directory", inv.no_directory);
    CLI::Option* svg = app.add_option("--svg", inv.svg)->type_name("FILE");
    CLI::Option* html = app.add_option("--html", inv.html)->type_name("FILE");
    // Both are taken as text and checked later, so the refusal can quote what was typed.
    std::string precision_text, fluid_text;
    CLI::Option* precision = app.add_option("--precision", precision_text)->type_name("N");
    CLI::Option* fluid = app.add_option("--fluid", fluid_text)->type_name("identity");
    app.add_flag("--log", inv.log);
    CLI::Option* source = app.add_option("--source", inv.source)->type_name("FILE");
    // All subcommands fill this one vector. At most one of them is chosen, so their arguments do
    // not mix.
    std::vector<std::string> args;
    for (const CommandName& c : command_names) {
        CLI::App* sub = app.add_subcommand(c.name);
        // Lets an option written after the command reach the options of app, so "list --json"
        // works like "--json list".
        sub->fallthrough();
        sub->allow_extras();
        sub->add_option("arguments", args);
    }

    // CLI11 expects a vector of arguments in reverse order, the first word last.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // Help and version arrive as exceptions derived from ParseError, so they must be caught
        // before it or they would be reported as usage errors.
        inv.command = Command::help;
        return inv;
    } catch (const CLI::CallForVersion&) {
        inv.command = Command::version;
        return inv;
    } catch (const CLI::ParseError& e) {
        return refuse(inv, e.what());
    }

    const CLI::App* chosen = nullptr;
    for (const CommandName& c : command_names) {
        if (app.got_subcommand(c.name)) {
            chosen = app.get_subcommand(c.name);
            inv.command = c.command;
        }
    }
    std::vector<std::string> extras = app.remaining();
    if (chosen != nullptr) {
        const std::vector<std::string> more = chosen->remaining();
        // The command's own leftovers go in front, so that extras[0] in the messages below names
        // one of them first.
        extras.insert(extras.begin(), more.begin(), more.end());
    }
    for (const std::string& w : extras) {
        // Unknown options are looked for before anything else: "--bad" without a command is
        // reported as an unknown option and not as an unknown command.
        if (w.rfind("-", 0) == 0) return refuse(inv, "unknown option " + w);
    }
    if (chosen == nullptr) return refuse(inv, extras.empty() ? "no command given" : "unknown command " + extras[0]);
    const std::string verb = chosen->get_name();
    if (!extras.empty()) return refuse(inv, "unexpected argument " + extras[0]);

    for (const OptionRule& rule : option_rules) {
        const bool allowed =
            std::find(rule.commands.begin(), rule.commands.end(), inv.command) != rule.commands.end();
        // Tests whether the option was typed, not its value, so an option given with an empty
        // value is still refused for the wrong command.
        if (app.get_option(rule.name)->count() > 0 && !allowed)
            return refuse(inv, std::string(rule.name) + " is for " + rule.for_text);
    }
    // The path has a default, so it is empty only when an empty one was given.
    if (inv.library.empty()) return refuse(inv, "--library needs a path");
    if (svg->count() > 0 && inv.svg.empty()) return refuse(inv, "--svg needs a file name");
    if (html->count() > 0 && inv.html.empty()) return refuse(inv, "--html needs a file name");
    if (precision->count() > 0) {
        // Two digits at most keep stoi in range. Anything else becomes 0 and is refused below, as
        // is a typed 0: in Invocation, 0 means no precision was asked for.
        const bool digits = !precision_text.empty() && precision_text.size() <= 2 &&
                            std::all_of(precision_text.begin(), precision_text.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
        inv.precision = digits ? std::stoi(precision_text) : 0;
        if (inv.precision < 1 || inv.precision > most_precision)
            return refuse(inv, "--precision takes a whole number from 1 to " + std::to_string(most_precision) + ": " +
                                   precision_text);
    }
    if (fluid->count() > 0) {
        if (fluid_text != "identity") return refuse(inv, "--fluid takes identity: " + fluid_text);
        inv.fluid_identity = true;
    }
    if (source->count() > 0 && inv.source.empty()) return refuse(inv, "--source needs a file name");
    if (inv.csv && inv.json) return refuse(inv, "--csv and --json exclude each other");

    switch (inv.command) {
        case Command::check:
        case Command::list:
            if (!args.empty()) return refuse(inv, verb + " takes no arguments");
            break;
        case Command::show:
            if (args.empty()) return refuse(inv, "show needs a class and number such as D1001");
            // The error, if any, travels in the result returned at the end, the same way as
            // through refuse.
            inv.error = read_ids(inv, args);
            break;
        case Command::eval:
        case Command::sweep:
            if (args.empty()) return refuse(inv, verb + " needs a class and number such as D1001");
            // The first argument must be the equation and all later ones assignments. Values are
            // read only when the id is good, so the error reported is the first on the line.
            inv.error = read_ids(inv, {args.front()});
            if (inv.error.empty()) inv.error = read_values(inv, {args.begin() + 1, args.end()});
            // The option rules leave --log to sweep, and read_values has made sure of a range by
            // now, so the ends tested are typed ones and not the default zeros. A second range is
            // not tested, as only the first is put on the logarithmic scale.
            if (inv.error.empty() && inv.log && !(inv.range.from > 0 && inv.range.to > 0))
                return refuse(inv, "--log needs a range over values above 0: " + inv.range.name + "=" +
                                       number_text(inv.range.from) + ":" + number_text(inv.range.to));
            break;
        case Command::diff:
            // Asks whether the option was typed, since inv.library is filled by default even
            // without it.
            if (library->count() > 0) return refuse(inv, "diff takes the two libraries as OLD and NEW, not --library");
            if (args.size() != 2) return refuse(inv, "diff needs two libraries, OLD and NEW");
            inv.libraries = {args[0], args[1]};
            break;
        case Command::report:
            if (!args.empty()) return refuse(inv, "report takes no arguments");
            if (inv.html.empty()) return refuse(inv, "report needs --html FILE");
            break;
        case Command::help:
        case Command::version: break;
    }
    return inv;
}

}  // namespace karvex::libtool
