#include "karvex_lint/output.hpp"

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

std::string counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* severity_name(Severity s) { return s == Severity::error ? "error" : "warning"; }

// JSON text of a value; bytes that are no UTF-8 (a card may hold any) are
// replaced.
std::string dumped(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The summary: the counts of every file linted, and how many files.
Json counts_json(const Counts& total, int files) {
    Json j;
    j["errors"] = total.errors;
    j["warnings"] = total.warnings;
    j["equations"] = total.equations;
    j["files"] = files;
    return j;
}

// ---- Text ----

class TextOutput : public Output {
public:
    TextOutput(std::ostream& out, bool colour) : out_(out), colour_(colour) {}

    // Each diagnostic is made in one buffer and written at once.
    void diagnostic(const std::string& path, const Diagnostic& d) override {
        std::string& o = text_;
        o.clear();
        where_.clear();
        where_ += path;
        where_ += ':';
        append_number(where_, d.line);
        where_ += ':';
        append_number(where_, d.column);
        where_ += ':';
        paint(o, bold, where_);
        o += ' ';
        paint(o, d.severity == Severity::error ? red : magenta, severity_name(d.severity), ":");
        o += ' ';
        paint(o, bold, d.message);
        if (d.severity == Severity::warning) {
            o += " [-W";
            o += d.kind;
            o += ']';
        }
        o += '\n';
        append_shown_card(o, d.card);
        o += '\n';
        o.append(static_cast<std::size_t>(d.column > 0 ? d.column - 1 : 0), ' ');
        paint(o, green, "^");
        o += '\n';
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
        char digits[24];
        const std::to_chars_result made = std::to_chars(digits, digits + sizeof digits, n);
        o.append(digits, made.ptr);
    }

    // The text (and what follows it), in the style when in colour.
    void paint(std::string& o, const char* style, std::string_view text, std::string_view more = {}) const {
        if (colour_) o += style;
        o += text;
        o += more;
        if (colour_) o += "\033[0m";
    }

    // The card without its trailing blanks; a control character shows as a
    // blank, so that the caret stays under its column.
    static void append_shown_card(std::string& o, const std::string& card) {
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
        j["severity"] = severity_name(d.severity);
        j["kind"] = std::string(d.kind);
        j["message"] = d.message;
        j["compiler_stops"] = d.compiler_stops;
        if (d.related_line > 0) j["related_line"] = d.related_line;
        out_ << (first_ ? "\n  " : ",\n  ") << dumped(j);
        first_ = false;
    }

    void finish(const Counts& total, int files) override {
        out_ << (first_ ? "" : "\n") << "],\n \"summary\": " << dumped(counts_json(total, files)) << "}\n";
    }

private:
    std::ostream& out_;
    bool first_ = true;
};

// ---- SARIF ----

Json sarif_rules() {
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

int rule_index(std::string_view kind) {
    for (int i = 0; i < error_kind_count; ++i) {
        if (error_kinds[static_cast<std::size_t>(i)].name == kind) return i;
    }
    for (int i = 0; i < warning_kind_count; ++i) {
        if (warning_kinds[static_cast<std::size_t>(i)].name == kind) return error_kind_count + i;
    }
    return -1;
}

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
        driver["rules"] = sarif_rules();
        out_ << "{\"$schema\": \"https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/"
                "sarif-schema-2.1.0.json\",\n \"version\": \"2.1.0\",\n \"runs\": [{\"tool\": {\"driver\": "
             << dumped(driver) << "},\n  \"columnKind\": \"unicodeCodePoints\",\n  \"results\": [";
    }

    void diagnostic(const std::string& path, const Diagnostic& d) override {
        Json r;
        r["ruleId"] = std::string(d.kind);
        r["ruleIndex"] = rule_index(d.kind);
        r["level"] = severity_name(d.severity);
        r["message"]["text"] = d.message;
        r["locations"] = Json::array({sarif_location(path, d.line, d.column)});
        if (d.related_line > 0) {
            Json related = sarif_location(path, d.related_line, 0);
            related["id"] = 0;
            r["relatedLocations"] = Json::array({related});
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
    return counted(total.errors, "error", "errors") + ", " + counted(total.warnings, "warning", "warnings") +
           " in " + counted(total.equations, "equation", "equations");
}

std::string path_uri(const std::string& path) {
    std::string p = path;
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    const bool drive = p.size() > 1 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
    std::string uri = drive ? "file:///" : !p.empty() && p[0] == '/' ? "file://" : "";
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || (drive && i == 1)) {
            uri += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(u));
            uri += hex;
        }
    }
    return uri;
}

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
