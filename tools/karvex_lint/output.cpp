/*
 * Turns the stream of diagnostics into text, JSON or SARIF behind one interface. A caller gets the
 * form from make_output, passes it each diagnostic as it is found and calls finish once at the
 * end. The JSON and SARIF forms write the opening of their document when constructed and its
 * closing in finish, so the output parses only after both; between them a flag of the first item
 * places the commas. No list of diagnostics is kept. Both JSON forms share the counts object, and
 * the text form ends with the summary line.
 */
#include "karvex_lint/output.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/shown_text.hpp"
#include "karvex/version.hpp"
#include "text/fixed.hpp"

namespace karvex::lint {

namespace {

using Json = nlohmann::ordered_json;

// Only 1 takes the singular: 0 gives "0 errors", 1 gives "1 error".
std::string counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The same word serves as the text label, the JSON severity and the SARIF level, and SARIF allows
// just a fixed set of levels; changing a word here changes all three forms.
const char* severity_name(Severity s) { return s == Severity::error ? "error" : "warning"; }

// JSON text of a value; bytes that are no UTF-8 (a card may hold any) are
// replaced.
std::string dumped(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The summary: the counts of every file linted, and how many files.
Json counts_json(const Counts& total, int files) {
    // The ordered JSON type keeps keys in the order they are first assigned, so the order of these
    // lines is the order in the output.
    Json j;
    j["errors"] = total.errors;
    j["warnings"] = total.warnings;
    j["equations"] = total.equations;
    j["files"] = files;
    Json kinds = Json::object();
    for (int k = 0; k < kind_count; ++k) {
        if (total.by_kind[static_cast<std::size_t>(k)] > 0) {
            kinds[std::string(kind_at(k))] = total.by_kind[static_cast<std::size_t>(k)];
        }
    }
    // A reader of the JSON must take "kinds" and "baselined" as optional: each is left out when
    // there is nothing to count.
    if (!kinds.empty()) j["kinds"] = kinds;
    if (total.baselined > 0) j["baselined"] = total.baselined;
    return j;
}

// ---- Text ----

class TextOutput : public Output {
public:
    TextOutput(std::ostream& out, bool colour) : out_(out), colour_(colour) {}

    // Each diagnostic is made in one buffer and written at once.
    void diagnostic(const std::string& path, const Diagnostic& d) override {
        // The two strings are members so that their memory is reused from one diagnostic to the
        // next; both must be cleared first, or the text before would be written again.
        std::string& o = text_;
        o.clear();
        where_.clear();
        where_ += path;
        where_ += ':';
        append_number(where_, d.line);
        where_ += ':';
        append_number(where_, d.column);
        where_ += ':';
        // The unstyled place stays in where_, as the notes below and the compiler's stop repeat
        // it.
        paint(o, bold, where_);
        o += ' ';
        paint(o, d.severity == Severity::error ? red : magenta, severity_name(d.severity), ":");
        o += ' ';
        paint(o, bold, d.message);
        // Just a warning shows its kind, in the manner of gcc's option names; the kind of an error
        // appears in the JSON and SARIF forms.
        if (d.severity == Severity::warning) {
            o += " [-W";
            o += d.kind;
            o += ']';
        }
        o += '\n';
        append_shown_card(o, d.card);
        o += '\n';
        // Column 5 gives 4 blanks before the caret. The test keeps column 0 from becoming -1,
        // which the cast to an unsigned size would turn into a huge count.
        o.append(static_cast<std::size_t>(d.column > 0 ? d.column - 1 : 0), ' ');
        paint(o, green, "^");
        o += '\n';
        for (const Note& n : d.notes) {
            if (n.line == 0 && n.column == 0) {
                paint(o, bold, where_);
            } else {
                std::string at = path;
                at += ':';
                append_number(at, n.line > 0 ? n.line : d.line);
                at += ':';
                append_number(at, n.column > 0 ? n.column : d.column);
                at += ':';
                paint(o, bold, at);
            }
            o += ' ';
            paint(o, cyan, "note:");
            o += ' ';
            o += n.message;
            o += '\n';
        }
        if (d.compiler_stops) {
            paint(o, bold, where_);
            o += ' ';
            paint(o, cyan, "note:");
            o += " the compiler stops here\n";
        }
        out_.write(o.data(), static_cast<std::streamsize>(o.size()));
    }

    void finish(const Counts& total, int) override { out_ << summary_line(total) << '\n'; }

private:
    static constexpr const char* bold = "\033[1m";
    static constexpr const char* red = "\033[1;31m";
    static constexpr const char* magenta = "\033[1;35m";
    static constexpr const char* cyan = "\033[1;36m";
    static constexpr const char* green = "\033[1;32m";

    std::ostream& out_;
    bool colour_;
    std::string text_;   // the diagnostic being made
    std::string where_;  // its "PATH:LINE:COL:"

    static void append_number(std::string& o, long n) {
        // 24 characters hold the sign and 19 digits of a 64-bit number, so the conversion cannot
        // run out of room and its error code is not looked at. No NUL is written; the end is
        // made.ptr.
        char digits[24];
        const std::to_chars_result made = std::to_chars(digits, digits + sizeof digits, n);
        o.append(digits, made.ptr);
    }

    // The text (and what follows it), in the style when in colour.
    void paint(std::string& o, const char* style, std::string_view text, std::string_view more = {}) const {
        // The style is reset after both pieces, so the colon after "error" is coloured with it,
        // and no joined string has to be made for the call.
        if (colour_) o += style;
        o += text;
        o += more;
        if (colour_) o += "\033[0m";
    }

    // The card without its trailing blanks; a control character shows as a
    // blank, so that the caret stays under its column.
    static void append_shown_card(std::string& o, const std::string& card) {
        // Where the card starts in the buffer: the escapes before it hold control characters
        // themselves and must not be blanked. An offset is kept, not a pointer, as the append may
        // move the buffer.
        const std::size_t first = o.size();
        o += trim_right(card);
        tools::blank_controls(o.data() + first, o.data() + o.size());
    }
};

// ---- JSON ----

class JsonOutput : public Output {
public:
    explicit JsonOutput(std::ostream& out) : out_(out) { out_ << "{\"diagnostics\": ["; }

    void diagnostic(const std::string& path, const Diagnostic& d) override {
        Json j;
        j["file"] = path;
        j["line"] = d.line;
        j["column"] = d.column;
        j["end_column"] = d.end_column;
        j["severity"] = severity_name(d.severity);
        j["kind"] = std::string(d.kind);
        j["message"] = d.message;
        j["compiler_stops"] = d.compiler_stops;
        // Keys from here on may be absent: the related line, the notes and the fixes are written
        // just when the diagnostic has them.
        if (d.related_line > 0) j["related_line"] = d.related_line;
        if (!d.notes.empty()) {
            Json notes = Json::array();
            for (const Note& n : d.notes) {
                // Notes get the same filling in as in the text form, so a reader finds no line or
                // column 0 where the diagnostic has a real one.
                notes.push_back({{"message", n.message},
                                 {"line", n.line > 0 ? n.line : d.line},
                                 {"column", n.column > 0 ? n.column : d.column}});
            }
            j["notes"] = notes;
        }
        if (!d.fixes.empty()) {
            Json fixes = Json::array();
            for (const Fix& f : d.fixes) {
                Json edits = Json::array();
                for (const TextEdit& e : f.edits) {
                    edits.push_back(
                        {{"line", e.line}, {"column", e.column}, {"end_column", e.end_column}, {"text", e.text}});
                }
                fixes.push_back({{"description", f.description}, {"keeps_codes", f.keeps_codes}, {"edits", edits}});
            }
            j["fixes"] = fixes;
        }
        // The separator goes before an item, as it is not known yet whether another follows: a
        // line break for the first, a comma and a line break for later ones.
        out_ << (first_ ? "\n  " : ",\n  ") << dumped(j);
        first_ = false;
    }

    void finish(const Counts& total, int files) override {
        // Without diagnostics the array closes on its own line as "[]".
        out_ << (first_ ? "" : "\n") << "],\n \"summary\": " << dumped(counts_json(total, files)) << "}\n";
    }

private:
    std::ostream& out_;
    bool first_ = true;
};

// ---- SARIF ----

Json sarif_rules() {
    // The order matters: a result's ruleIndex is the kind_index of its kind and must be the place
    // of its rule in this array, errors first and then warnings.
    Json rules = Json::array();
    auto add = [&](const KindInfo& k, const char* level) {
        Json rule;
        rule["id"] = std::string(k.name);
        rule["shortDescription"]["text"] = std::string(k.description);
        rule["defaultConfiguration"]["level"] = level;
        rules.push_back(rule);
    };
    for (const KindInfo& k : error_kinds) add(k, "error");
    for (const KindInfo& k : warning_kinds) add(k, "warning");
    return rules;
}

// Column 0 means that no column is known; startColumn is then left out, since SARIF columns count
// from 1.
Json sarif_location(const std::string& path, long line, int column) {
    Json location;
    location["physicalLocation"]["artifactLocation"]["uri"] = path_uri(path);
    location["physicalLocation"]["region"]["startLine"] = line;
    if (column > 0) location["physicalLocation"]["region"]["startColumn"] = column;
    return location;
}

class SarifOutput : public Output {
public:
    explicit SarifOutput(std::ostream& out) : out_(out) {
        Json driver;
        driver["name"] = "karvex-lint";
        driver["version"] = project_version;
        // Every kind is listed, found or not, because the rules are written before the first
        // result is known.
        driver["rules"] = sarif_rules();
        out_ << "{\"$schema\": \"https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/"
                "sarif-schema-2.1.0.json\",\n \"version\": \"2.1.0\",\n \"runs\": [{\"tool\": {\"driver\": "
             << dumped(driver) << "},\n  \"columnKind\": \"unicodeCodePoints\",\n  \"results\": [";
    }

    void diagnostic(const std::string& path, const Diagnostic& d) override {
        Json r;
        r["ruleId"] = std::string(d.kind);
        r["ruleIndex"] = kind_index(d.kind);
        r["level"] = severity_name(d.severity);
        r["message"]["text"] = d.message;
        Json location = sarif_location(path, d.line, d.column);
        // The end column is the one just past the finding: a single character in column 9 has
        // startColumn 9 and endColumn 10.
        location["physicalLocation"]["region"]["endColumn"] = d.end_column;
        r["locations"] = Json::array({location});
        Json related = Json::array();
        if (d.related_line > 0) {
            Json earlier = sarif_location(path, d.related_line, 0);
            // Ids must differ within one result. The earlier line takes 0 and each note the size
            // of the list so far: notes get 1, 2 after an earlier line, and 0, 1 without one.
            earlier["id"] = 0;
            related.push_back(earlier);
        }
        for (const Note& n : d.notes) {
            Json note = sarif_location(path, n.line > 0 ? n.line : d.line, n.column > 0 ? n.column : d.column);
            note["id"] = static_cast<int>(related.size());
            note["message"]["text"] = n.message;
            related.push_back(note);
        }
        if (!related.empty()) r["relatedLocations"] = related;
        if (!d.fixes.empty()) {
            Json fixes = Json::array();
            for (const Fix& f : d.fixes) {
                Json replacements = Json::array();
                for (const TextEdit& e : f.edits) {
                    Json replacement;
                    // Without an endLine the region stays on its start line. Equal start and end
                    // columns delete nothing, which makes the edit a pure insertion, as for a new
                    // card added after a line.
                    replacement["deletedRegion"] = {
                        {"startLine", e.line}, {"startColumn", e.column}, {"endColumn", e.end_column}};
                    replacement["insertedContent"]["text"] = e.text;
                    replacements.push_back(replacement);
                }
                // All edits of a fix go into one change, as they belong to the one file linted.
                Json change;
                change["artifactLocation"]["uri"] = path_uri(path);
                change["replacements"] = replacements;
                Json fix;
                fix["description"]["text"] = f.description;
                fix["artifactChanges"] = Json::array({change});
                // SARIF has no field of its own for this, so it goes into the property bag, as do
                // compilerStops and the counts of the run.
                fix["properties"]["keepsCodes"] = f.keeps_codes;
                fixes.push_back(fix);
            }
            r["fixes"] = fixes;
        }
        r["properties"]["compilerStops"] = d.compiler_stops;
        out_ << (first_ ? "\n   " : ",\n   ") << dumped(r);
        first_ = false;
    }

    void finish(const Counts& total, int files) override {
        out_ << (first_ ? "" : "\n  ") << "],\n  \"properties\": " << dumped(counts_json(total, files)) << "}]}\n";
    }

private:
    std::ostream& out_;
    bool first_ = true;
};

}  // namespace

std::string summary_line(const Counts& total) {
    std::string line = counted(total.errors, "error", "errors") + ", " +
                       counted(total.warnings, "warning", "warnings") + " in " +
                       counted(total.equations, "equation", "equations");
    // The counts per kind, most first, when more than one kind was found.
    std::vector<std::pair<long, int>> kinds;
    for (int k = 0; k < kind_count; ++k) {
        if (total.by_kind[static_cast<std::size_t>(k)] > 0) kinds.push_back({total.by_kind[static_cast<std::size_t>(k)], k});
    }
    // The stable sort leaves kinds of equal count in the order of their indexes: counts 2, 5, 2
    // for kinds 0, 1, 2 are listed as 1, 0, 2.
    std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // With a single kind the totals already say it all.
    if (kinds.size() > 1) {
        line += " (";
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            line += (i > 0 ? ", " : "") + std::string(kind_at(kinds[i].second)) + " " + std::to_string(kinds[i].first);
        }
        line += ")";
    }
    // These findings are not part of the error and warning counts before them.
    if (total.baselined > 0) line += "; " + counted(total.baselined, "finding", "findings") + " of the baseline left out";
    return line;
}

std::string path_uri(const std::string& path) {
    std::string p = path;
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    // The cast is needed: isalpha on a negative char, as a byte above 127 may be, is undefined.
    const bool drive = p.size() > 1 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
    std::string uri = drive ? "file:///" : !p.empty() && p[0] == '/' ? "file://" : "";
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        const auto u = static_cast<unsigned char>(c);
        // A colon stays only after a drive letter. Elsewhere it becomes %3A, so that "ab:c" is not
        // read as a URI with the scheme "ab".
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || (drive && i == 1)) {
            uri += c;
        } else {
            // Room for "%", two hex digits and the NUL. Bytes are encoded one at a time, so a
            // UTF-8 character of two bytes gives two such groups.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(u));
            uri += hex;
        }
    }
    return uri;
}

// Making a JSON or SARIF output already writes to the stream, so nothing else may be written there
// before finish. The colour choice matters to the text form alone.
std::unique_ptr<Output> make_output(Format format, std::ostream& out, bool colour) {
    switch (format) {
    case Format::json:
        return std::make_unique<JsonOutput>(out);
    case Format::sarif:
        return std::make_unique<SarifOutput>(out);
    case Format::text:
        break;
    }
    return std::make_unique<TextOutput>(out, colour);
}

}  // namespace karvex::lint
