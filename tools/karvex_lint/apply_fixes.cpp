#include "karvex_lint/apply_fixes.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace karvex::lint {

namespace {

namespace fs = std::filesystem;

// A line of a text and what ends it ("\n", "\r\n" or nothing at the end).
struct Line {
    std::string text;
    std::string end;
};

std::vector<Line> lines_of(const std::string& text) {
    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) {
            lines.push_back({text.substr(at), ""});
            break;
        }
        const bool cr = nl > at && text[nl - 1] == '\r';
        lines.push_back({text.substr(at, nl - at - (cr ? 1 : 0)), cr ? "\r\n" : "\n"});
        at = nl + 1;
    }
    return lines;
}

std::string joined(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& l : lines) text += l.text + l.end;
    return text;
}

}  // namespace

void FixCollector::diagnostic(const std::string& path, const Diagnostic& d) {
    next_.diagnostic(path, d);
    for (const Fix& f : d.fixes) {
        if (f.keeps_codes || (mode_ == FixMode::intent && f.intent)) {
            chosen_.push_back({d.line, f});
            break;
        }
    }
}

std::string apply_fixes(const std::string& text, const std::vector<ChosenFix>& fixes, std::vector<ChosenFix>& applied) {
    std::vector<Line> lines = lines_of(text);
    // The columns each line's chosen edits change: a fix whose edit meets
    // one of them waits for another run.
    std::map<long, std::vector<std::pair<int, int>>> touched;
    const auto meets = [&touched](const TextEdit& e) {
        const auto it = touched.find(e.line);
        if (it == touched.end()) return false;
        for (const auto& [from, to] : it->second) {
            if (e.column <= to && from <= std::max(e.end_column, e.column)) return true;
        }
        return false;
    };
    // The edits of each line, by line; each line's new text is made from
    // its original once all fixes are chosen.
    std::map<long, std::vector<TextEdit>> edits;
    for (const ChosenFix& c : fixes) {
        bool free = true;
        for (const TextEdit& e : c.fix.edits) {
            free = free && !meets(e) && e.line >= 1 && e.line <= static_cast<long>(lines.size());
        }
        if (!free) continue;
        for (const TextEdit& e : c.fix.edits) {
            touched[e.line].push_back({e.column, std::max(e.end_column, e.column)});
            edits[e.line].push_back(e);
        }
        applied.push_back(c);
    }
    // From the last line to the first, each line's edits from the right,
    // so that every column still means the original's.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        Line& line = lines[static_cast<std::size_t>(it->first - 1)];
        std::vector<TextEdit>& on_line = it->second;
        std::stable_sort(on_line.begin(), on_line.end(),
                         [](const TextEdit& a, const TextEdit& b) { return a.column > b.column; });
        std::vector<std::string> added;  // lines a "\n" in an edit makes after this one
        for (const TextEdit& e : on_line) {
            const std::size_t from = static_cast<std::size_t>(e.column - 1);
            const std::size_t to = static_cast<std::size_t>(std::max(e.end_column, e.column) - 1);
            if (line.text.size() < to) line.text.resize(to, ' ');
            std::string inserted = e.text;
            if (const std::size_t nl = inserted.find('\n'); nl != std::string::npos) {
                added.insert(added.begin(), inserted.substr(nl + 1));
                inserted.resize(nl);
            }
            line.text.replace(from, to - from, inserted);
        }
        const std::string end = line.end.empty() ? std::string("\n") : line.end;
        for (std::size_t k = 0; k < added.size(); ++k) {
            const std::size_t at = static_cast<std::size_t>(it->first) + k;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{added[k], end});
            if (lines[at - 1].end.empty()) lines[at - 1].end = end;
        }
    }
    return joined(lines);
}

std::string unified_diff(const std::string& path, const std::string& before, const std::string& after) {
    if (before == after) return std::string();
    const std::vector<Line> a = lines_of(before);
    const std::vector<Line> b = lines_of(after);
    // The fixes change lines and add lines after them, each change within
    // a few lines: the two texts are walked together, and where they part
    // the nearest lines where they meet again are sought a few lines ahead.
    struct Step {
        char op;  // ' ' kept, '-' removed, '+' added
        std::size_t ai, bi;
    };
    std::vector<Step> script;
    constexpr std::size_t reach = 8;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i].text == b[j].text) {
            script.push_back({' ', i++, j++});
            continue;
        }
        std::size_t skip_a = a.size() - i, skip_b = b.size() - j;  // to the end, when they never meet
        for (std::size_t sum = 1; sum <= 2 * reach && skip_a + skip_b > sum; ++sum) {
            bool met = false;
            for (std::size_t x = 0; x <= sum && !met; ++x) {
                const std::size_t y = sum - x;
                if (i + x < a.size() && j + y < b.size() && a[i + x].text == b[j + y].text) {
                    skip_a = x, skip_b = y, met = true;
                }
            }
            if (met) break;
        }
        for (std::size_t k = 0; k < skip_a; ++k) script.push_back({'-', i++, j});
        for (std::size_t k = 0; k < skip_b; ++k) script.push_back({'+', i, j++});
    }

    std::ostringstream out;
    out << "--- " << path << "\n+++ " << path << "\n";
    constexpr std::size_t context = 3;
    std::size_t s = 0;
    while (s < script.size()) {
        if (script[s].op == ' ') {
            ++s;
            continue;
        }
        // A hunk: from `context` kept lines before this change to
        // `context` after the last change that lies within reach.
        const std::size_t first = s >= context ? s - context : 0;
        std::size_t last = s;
        for (std::size_t k = s; k < script.size(); ++k) {
            if (script[k].op != ' ') last = k;
            if (k > last + 2 * context) break;
        }
        const std::size_t end = std::min(script.size(), last + context + 1);
        std::size_t a_count = 0, b_count = 0;
        for (std::size_t k = first; k < end; ++k) {
            a_count += script[k].op != '+' ? 1 : 0;
            b_count += script[k].op != '-' ? 1 : 0;
        }
        out << "@@ -" << script[first].ai + (a_count > 0 ? 1 : 0) << "," << a_count << " +"
            << script[first].bi + (b_count > 0 ? 1 : 0) << "," << b_count << " @@\n";
        for (std::size_t k = first; k < end; ++k) {
            const Step& st = script[k];
            out << st.op << (st.op == '+' ? b[st.bi].text : a[st.ai].text) << "\n";
        }
        s = end;
    }
    return out.str();
}

bool replace_file(const std::string& path, const std::string& text, std::string& error) {
    std::error_code ec;
    // A link is followed: the file it names is the source.
    const fs::path target = fs::canonical(fs::path(path), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    const fs::perms perms = fs::status(target, ec).permissions();
    if (ec) {
        error = ec.message();
        return false;
    }
    std::random_device seed;
    fs::path temporary;
    for (int attempt = 0; attempt < 16 && temporary.empty(); ++attempt) {
        fs::path candidate = target;
        candidate += ".karvex-lint-" + std::to_string(seed() % 1000000000u);
        if (!fs::exists(candidate, ec)) temporary = candidate;
    }
    if (temporary.empty()) {
        error = "no name for a temporary file";
        return false;
    }
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            error = std::strerror(errno);
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::permissions(temporary, perms, fs::perm_options::replace, ec);
    if (!ec) fs::rename(temporary, target, ec);
    if (ec) {
        error = ec.message();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace karvex::lint
