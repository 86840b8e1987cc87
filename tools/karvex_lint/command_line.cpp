/*
 * Turns the words of the command line into one Invocation and supplies the help text. CLI11 splits
 * the words and writes most values straight into the Invocation; the format, the fix mode and the
 * -W words are gathered as text and translated afterwards. Actions that stand alone, such as help
 * and version, return before that translation. A mistake becomes a message in error, and other
 * fields may already be filled by then, so error has to be looked at first.
 */
#include "karvex_lint/command_line.hpp"

#include <CLI/CLI.hpp>

namespace karvex::lint {

namespace {

// The first line of a message of the command-line library.
std::string first_line(std::string text) {
    // A library message may run over several lines, while Invocation::error holds one.
    const std::size_t end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    return text;
}

// "-Wno-KIND" switches a warning kind off, "-WKIND" on again; "-Werror" is
// --werror. The last word for a kind counts.
std::string apply_warning_option(const std::string& value, Invocation& inv) {
    // Tested before the table lookup, since no kind is called error. "no-error" has no such case
    // and is refused as unknown.
    if (value == "error") {
        inv.werror = true;
        return {};
    }
    // The value comes without its "-W": "no-binding" switches the kind binding off, plain
    // "binding" switches it on.
    const bool off = value.compare(0, 3, "no-") == 0;
    const std::string name = off ? value.substr(3) : value;
    const std::optional<WarningKind> kind = warning_kind_named(name);
    if (!kind) return "unknown warning option '-W" + value + "'";
    inv.options.enabled[static_cast<std::size_t>(*kind)] = !off;
    return {};
}

}  // namespace

std::string usage_text() {
    std::string text =
        "Usage: karvex-lint [--format text|json|sarif] [--werror] [-Wno-KIND] [--fix[=intent] [--dry-run]]\n"
        "                   [FILE...]\n"
        "       karvex-lint --list-names | --lsp | --version | --help\n"
        "Checks KarVex equation sources as the compiler reads them, and writes nothing to disk\n"
        "unless told to fix them.\n"
        "Every error is the compiler's own; where the compiler would stop its run, the check\n"
        "goes on at the next header card. FILE defaults to KARVEXQN.DAT in the current\n"
        "directory (found without regard to case, as the compiler finds it).\n"
        "\n"
        "Options:\n"
        "  --format FORMAT  text (PATH:LINE:COL: ..., the card and a caret), json or sarif\n"
        "  --werror         exit status 1 on warnings too\n"
        "  -Wno-KIND        leave out the warnings of KIND (-WKIND takes them back)\n"
        "  --fix            apply the fixes that leave every compiled code as it is (the explicit\n"
        "                   grouping of a binding warning); each source is replaced at once\n"
        "  --fix=intent     also the fixes of evident intent (a keyword or name in lower case,\n"
        "                   a character in column 80 moved onto the continuation card)\n"
        "  --dry-run        with --fix: print the changes as a unified diff, change nothing\n"
        "  --list-suppressions\n"
        "                   list the *LINT ALLOW KIND comment cards, each with its equation and\n"
        "                   how many warnings it kept from being shown\n"
        "  --baseline FILE  leave out the findings FILE holds (by equation, kind and card text)\n"
        "  --write-baseline FILE\n"
        "                   write every finding to FILE, for a later --baseline\n"
        "  --known-names FILE\n"
        "                   no unknown-symbol warning for the names in FILE (one or more a line),\n"
        "                   which the program that loads the library defines\n"
        "  --list-names     the known symbol names, the functions and the fluid prefixes\n"
        "  --lsp            serve the Language Server Protocol on standard input and output\n"
        "  --version        the version\n"
        "  --help           this text\n"
        "\n"
        "Warning kinds:\n";
    for (const KindInfo& k : warning_kinds) {
        // Pads the name to 16 columns, so "unknown-symbol" with its 14 characters gets two blanks.
        // The subtraction is unsigned: a kind name longer than 16 would wrap it to a huge count.
        text += "  " + std::string(k.name) + std::string(16 - k.name.size(), ' ') + std::string(k.description) + "\n";
    }
    text +=
        "\n"
        "A comment card \"*LINT ALLOW KIND[,KIND...]\" before a header card keeps that equation's\n"
        "warnings of those kinds from being shown; one that keeps none is itself a warning.\n"
        "\n"
        "Exit status: 0 no error, 1 errors found (or warnings, with --werror),\n"
        "2 a usage error or a file that cannot be read.\n";
    return text;
}

Invocation parse_command_line(const std::vector<std::string>& words) {
    Invocation inv;
    CLI::App app("karvex-lint", "karvex-lint");
    // Called without a name, this removes the library's built-in help flag, which would clash with
    // the --help added below.
    app.set_help_flag();  // our own text, below
    bool help = false, version = false, list_names = false, lsp = false;
    std::string format = "text";
    std::vector<std::string> warnings;
    app.add_flag("--help,-h", help);
    app.add_flag("--version", version);
    app.add_flag("--list-names", list_names);
    app.add_flag("--lsp", lsp);
    app.add_flag("--werror", inv.werror);
    std::string fix;
    // The braces give the value a bare --fix stores; --fix=intent stores "intent", and without the
    // flag the string stays empty. Being a flag, it leaves a following FILE word alone.
    app.add_flag("--fix{keeps-codes}", fix);
    app.add_flag("--dry-run", inv.dry_run);
    app.add_flag("--list-suppressions", inv.list_suppressions);
    app.add_option("--baseline", inv.baseline);
    app.add_option("--write-baseline", inv.write_baseline);
    app.add_option("--known-names", inv.known_names);
    app.add_option("--format", format)->check(CLI::IsMember({"text", "json", "sarif"}));
    // One value for each -W: an option bound to a vector would otherwise also swallow the FILE
    // words after it.
    app.add_option("-W", warnings)->allow_extra_args(false);
    app.add_option("FILE", inv.files);
    // The library's parse takes a vector of words from its back, so they are handed over in
    // reverse.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        inv.error = first_line(e.what());
        return inv;
    }
    // When several of these flags are given, the first tested wins: help, version, list-names,
    // then lsp. Returning here also means a bad -W or --fix value does not keep the help from
    // being shown.
    if (help) {
        inv.action = Action::help;
        return inv;
    }
    if (version) {
        inv.action = Action::version;
        return inv;
    }
    if (list_names) {
        inv.action = Action::list_names;
        return inv;
    }
    if (lsp) {
        if (!inv.files.empty()) {
            inv.error = "--lsp takes no FILE: the editor sends the texts";
            return inv;
        }
        inv.action = Action::lsp;
        return inv;
    }
    // Applied in the order given, so "-Wno-binding -Wbinding" leaves binding on. The first unknown
    // name ends the parse.
    for (const std::string& w : warnings) {
        inv.error = apply_warning_option(w, inv);
        if (!inv.error.empty()) return inv;
    }
    // The IsMember check has already refused other words, so what is left here is "text".
    inv.format = format == "json" ? Format::json : format == "sarif" ? Format::sarif : Format::text;
    if (fix == "keeps-codes") {
        inv.fix = FixMode::keeps_codes;
    } else if (fix == "intent") {
        inv.fix = FixMode::intent;
    } else if (!fix.empty()) {
        inv.error = "--fix takes no value but 'intent', not '" + fix + "'";
        return inv;
    }
    // Tested last, once the fix mode is settled.
    if (inv.dry_run && inv.fix == FixMode::none) inv.error = "--dry-run goes with --fix";
    return inv;
}

}  // namespace karvex::lint
