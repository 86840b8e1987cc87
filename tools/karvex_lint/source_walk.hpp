// The lint's walk over one source: the card loop's road, card by card, with
// the compiler's own card rules, header card parser, expression compiler and
// checks of emission judging every error. Where the compiler would stop its
// run, the walk marks the error and takes up again at the next header card.
//
// It keeps what the current equation needs and the lines of the numbers
// seen (for the duplicate warning), never the whole source.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_layer.hpp"

#include "karvex_lint/diagnostic.hpp"

namespace karvex::lint {

struct LintOptions {
    std::array<bool, warning_kind_count> enabled;  // by WarningKind
    // Names the program that loads the library defines: no unknown-symbol
    // warning for them (in upper case, as the compiler writes names).
    std::set<std::string> known_names;
    // Findings already known, by baseline_key, each as often as it was
    // found: those are not shown. Null for none.
    std::map<std::string, long>* baseline = nullptr;
    LintOptions() { enabled.fill(true); }
    bool wants(WarningKind kind) const { return enabled[static_cast<std::size_t>(kind)]; }
};

// A suppression comment card ("*LINT ALLOW KIND..." before an equation's
// header card), as --list-suppressions shows it.
struct Suppression {
    long line = 0;
    std::string equation;            // the equation it is for, "-" when no header card follows
    std::vector<std::string> kinds;  // as written
    long suppressed = 0;             // the warnings it kept from being shown
};

// Where the diagnostics go, in the order they are found.
class DiagnosticSink {
public:
    virtual ~DiagnosticSink() = default;
    virtual void diagnostic(const std::string& path, const Diagnostic& d) = 0;
    // A suppression comment card, once its equation is walked.
    virtual void suppression(const std::string& path, const Suppression& s) {
        static_cast<void>(path);
        static_cast<void>(s);
    }
};

struct Counts {
    long errors = 0;
    long warnings = 0;
    long equations = 0;                      // header cards accepted
    std::array<long, kind_count> by_kind{};  // by kind_index
    long baselined = 0;                      // findings the baseline held, not shown
    Counts& operator+=(const Counts& o) {
        errors += o.errors;
        warnings += o.warnings;
        equations += o.equations;
        for (std::size_t k = 0; k < by_kind.size(); ++k) by_kind[k] += o.by_kind[k];
        baselined += o.baselined;
        return *this;
    }
};

enum class FileOutcome { linted, cannot_open, cannot_read };

struct FileResult {
    FileOutcome outcome = FileOutcome::linted;
    int code = 0;  // the system's error code when the file could not be opened or read
    Counts counts;
};

// Lints the source at `path`; nothing is written to disk.
FileResult lint_file(const std::string& path, const LintOptions& options, DiagnosticSink& sink);

// Lints a source held in memory (an editor's open text) as lint_file lints
// the same bytes on disk; `path` names it in the diagnostics.
FileResult lint_text(std::string_view text, const std::string& path, const LintOptions& options, DiagnosticSink& sink);

// The next line of `text` from byte `at` as the file layer reads a file: a
// "\n" ends it, a "\r" just before its end belongs to the line end, the first
// 80 characters are kept in `line` and of the rest only what `rest` tells.
// False at the end of the text.
bool read_text_line(std::string_view text, std::size_t& at, std::string& line, LineRest& rest);

// ---- Walking on from a point between equations (the language server) ----

// Which line of an edited text a line of the text before is: lines before
// `first` stay, lines from `after` on move by `shift`, those between (the
// lines the edit changed) are none (0).
struct LineMap {
    long first = 1;
    long after = 1;
    long shift = 0;
    long operator()(long line) const { return line < first ? line : line >= after ? line + shift : 0; }
};

// A copy of the whole state of a walk at a point between equations.
struct SavedWalk;
struct SavedWalkDeleter {
    void operator()(SavedWalk* s) const;
};

// The line of the latest header card of an equation (0: none yet).
struct EquationLine {
    char equation_class;
    long number;
    long line;
};

// The walk at a point between equations: just after it accepted a header
// card, before it reads the next line.
class WalkPoint {
public:
    virtual ~WalkPoint() = default;
    virtual long line() const = 0;  // of the header card
    virtual std::shared_ptr<SavedWalk> save() const = 0;
    // Whether the walk goes on from here as the saved walk went on from its
    // point over the same lines, the saved walk's lines mapped by `map`.
    // Where `differing` is given, the lines of the latest header card of an
    // equation may differ (a few): those of this walk are put in it.
    virtual bool goes_on_as(const SavedWalk& saved, const LineMap& map,
                            std::vector<EquationLine>* differing = nullptr) const = 0;
};

class PointWatcher {
public:
    virtual ~PointWatcher() = default;
    // False ends the walk here: nothing more is found.
    virtual bool at(const WalkPoint& point) = 0;
};

// Lints `text` as lint_text does, from its start or from a saved point
// (the lines before which are those of `text`), showing `watcher` each
// point between equations. The counts are those of the part walked.
FileResult lint_text_on(std::string_view text, const std::string& path, const LintOptions& options,
                        DiagnosticSink& sink, const SavedWalk* from, PointWatcher& watcher);

long saved_line(const SavedWalk& saved);
// The lines of the latest header cards of some equations set in a saved walk.
void set_lines(SavedWalk& saved, const std::vector<EquationLine>& lines);
// Every line the saved walk holds mapped (each one must map).
void move_lines(SavedWalk& saved, const LineMap& map);
// A diagnostic of the text before an edit, as the edited text has it: its
// lines mapped, also those its message names.
void move_lines(Diagnostic& d, const LineMap& map);

}  // namespace karvex::lint
