// The language server's parts: the framing of messages, positions and edits
// of an open text, the lint of a text in memory against the lint of the same
// bytes on disk, and the message loop on input no client library sends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "karvex_lint/lsp/document.hpp"
#include "karvex_lint/lsp/features.hpp"
#include "karvex_lint/lsp/framing.hpp"
#include "karvex_lint/lsp/server.hpp"
#include "lint/lint_support.hpp"

namespace karvex::lint::lsp {
namespace {

using nlohmann::json;

// ---- Framing ----

struct FrameCase {
    const char* what;
    std::vector<std::string> pieces;  // fed one after the other
    std::vector<std::string> got;     // bodies, "skipped", "broken" or "more", in order
};

// Each case runs its pieces through a decoder of its own and writes down what next() gives, in
// order. The header's name may be in small letters with no blank after the colon. A header line of
// 5000 bytes without an end is broken at once, not a wait for more.
TEST(LspFraming, SplitsBodiesFedInAnyPieces) {
    // The lengths given to std::string keep the NUL bytes, at which a plain literal would be cut.
    // In the binary case the header takes 17 + 4 = 21 bytes and the body 3, hence 24.
    const std::vector<FrameCase> cases = {
        {"one message", {"Content-Length: 2\r\n\r\n{}"}, {"{}", "more"}},
        {"two in one piece", {"Content-Length: 1\r\n\r\n1Content-Length: 1\r\n\r\n2"}, {"1", "2", "more"}},
        {"a byte at a time", {"C", "ontent-Length: 3\r", "\n", "\r\n", "a", "b", "c"}, {"abc", "more"}},
        {"another header and bare line ends",
         {"content-length:4\nContent-Type: application/vscode-jsonrpc; charset=utf-8\n\nabcd"}, {"abcd", "more"}},
        {"binary bytes in a body", {std::string("Content-Length: 3\r\n\r\n\0\xff\n", 24)},
         {std::string("\0\xff\n", 3), "more"}},
        {"a body not yet whole", {"Content-Length: 10\r\n\r\n12345"}, {"more"}},
        {"no Content-Length", {"Content-Type: x\r\n\r\n{}"}, {"broken"}},
        {"a length of letters", {"Content-Length: 1x\r\n\r\n{}"}, {"broken"}},
        {"a negative length", {"Content-Length: -1\r\n\r\n{}"}, {"broken"}},
        {"a line without a colon", {"hello\r\n\r\n"}, {"broken"}},
        {"a header line without end", {std::string(5000, 'A')}, {"broken"}},
        {"an oversized body passed over",
         {"Content-Length: 999999999999\r\n\r\nxxxx"}, {"skipped", "more"}},
    };
    for (const FrameCase& c : cases) {
        // A new decoder for each case, so that neither a broken framing nor a body only half fed
        // can reach into the next case.
        FrameDecoder d;
        std::vector<std::string> got;
        std::string body, error;
        for (const std::string& piece : c.pieces) {
            d.feed(piece);
            // One piece may complete several messages, so next() is asked until it has no more to
            // give. "Two in one piece" yields "1" and "2" here before the piece is used up.
            for (;;) {
                const FrameDecoder::Got g = d.next(body, error);
                if (g == FrameDecoder::Got::body) {
                    got.push_back(body);
                    continue;
                }
                if (g == FrameDecoder::Got::skipped) {
                    got.push_back("skipped");
                    continue;
                }
                if (g == FrameDecoder::Got::broken) got.push_back("broken");
                // The addresses are compared, not the texts, so a piece equal to the last one is
                // not taken for it. "more" is noted after the last piece only; the byte-at-a-time
                // case would otherwise list one for nearly every piece.
                if (g == FrameDecoder::Got::more && &piece == &c.pieces.back()) got.push_back("more");
                break;
            }
            // The break above leaves the inner loop only. This one stops the feeding, so a broken
            // framing is listed once, whatever pieces are left.
            if (!got.empty() && got.back() == "broken") break;
        }
        EXPECT_EQ(got, c.got) << c.what;
    }
}

TEST(LspFraming, PassesOverAnOversizedBodyFedInManyPiecesAndReadsTheNextMessage) {
    FrameDecoder d;
    std::string body, error;
    // One byte over the limit. The header alone must give "skipped", before a byte of the body has
    // come.
    d.feed("Content-Length: " + std::to_string(max_body + 1) + "\r\n\r\n");
    EXPECT_EQ(d.next(body, error), FrameDecoder::Got::skipped);
    const std::string piece(1u << 20, 'x');  // no line end: read as a header, the framing would break
    // The body is max_body + 1 bytes: the loop feeds max_body of them and the "x" after it the
    // last. This holds only while max_body is a multiple of the piece's 1 MiB; otherwise the loop
    // feeds too much and the next frame would be swallowed in part.
    for (std::size_t fed = 0; fed < max_body; fed += piece.size()) d.feed(piece);
    d.feed("x" + frame("{}"));
    ASSERT_EQ(d.next(body, error), FrameDecoder::Got::body) << error;
    EXPECT_EQ(body, "{}");
}

TEST(LspFraming, FramesWithTheLengthInBytes) {
    // The accented letter is one character but two bytes: the body has 9 characters and 10 bytes,
    // and the header must say 10.
    EXPECT_EQ(frame("{\"a\":\"\xc3\xa9\"}"), "Content-Length: 10\r\n\r\n{\"a\":\"\xc3\xa9\"}");
}

TEST(LspFraming, WritesAnyBytesAsAJsonStringTheLibraryReadsBack) {
    // Malformed UTF-8 comes back as U+FFFD (ef bf bd). The lone ff and the c3 without its second
    // byte give one each; ed a0 80, a surrogate written as UTF-8, gives three, one for each byte.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"a \"quote\" and \\", "a \"quote\" and \\"},
        {std::string("NUL \0 tab \t CR \r", 17), std::string("NUL \0 tab \t CR \r", 17)},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
        {"bad \xff \xc3 \xed\xa0\x80 end", "bad \xef\xbf\xbd \xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd end"},
    };
    // The output is compared after parsing, not byte for byte, so how a character is escaped is
    // left free. Output that is not valid JSON makes parse throw, which fails the test.
    for (const auto& [in, back] : cases) {
        std::string out;
        append_json_string(out, in);
        EXPECT_EQ(json::parse(out).get<std::string>(), back) << out;
    }
}

// ---- Positions and edits ----

TEST(LspDocument, CountsCharactersInTheAgreedEncoding) {
    // "D1005D CAF" E-acute, a blank, a character outside the BMP, a blank, then "I-P".
    const Document doc("* x\r\nD1005D CAF\xc3\x89 \xf0\x9f\x98\x80 I-P\nlast \xff bad", 1);
    ASSERT_EQ(doc.line_count(), 3);
    EXPECT_EQ(doc.line(0), "* x");  // the "\r" belongs to the line end
    const std::size_t ip = std::string_view(doc.line(1)).find("I-P");
    // Before "I-P" stand 10 ASCII characters, the accented letter, a blank, the character outside
    // the BMP and a blank. In bytes that is 10+2+1+4+1 = 18, in UTF-16 units 10+1+1+2+1 = 15, in
    // code points 10+1+1+1+1 = 14.
    EXPECT_EQ(doc.character(1, ip, Encoding::utf8), 18);
    EXPECT_EQ(doc.character(1, ip, Encoding::utf16), 15);
    EXPECT_EQ(doc.character(1, ip, Encoding::utf32), 14);
    for (Encoding e : {Encoding::utf8, Encoding::utf16, Encoding::utf32}) {
        const long ch = doc.character(1, ip, e);
        // The way back: the column in each encoding must lead to the same byte, counted from the
        // start of the line, so character() and offset() have to agree.
        EXPECT_EQ(doc.offset({1, ch}, e), doc.offset({1, 0}, e) + ip);
    }
    // A malformed byte counts as one unit; a column past the end as blanks.
    EXPECT_EQ(doc.character(2, 7, Encoding::utf16), 7);
    EXPECT_EQ(doc.character(0, 10, Encoding::utf16), 10);
    // A position past a line's end is its end; a line past the last, the text's end.
    EXPECT_EQ(doc.offset({0, 99}, Encoding::utf16), 3u);
    EXPECT_EQ(doc.offset({9, 0}, Encoding::utf16), doc.text().size());
}

TEST(LspDocument, AppliesEditsInOrder) {
    Document doc("D1000D A I-P\nD1000E PRES*2\n", 1);
    doc.replace({1, 7}, {1, 11}, "DENS", Encoding::utf16);
    doc.replace({0, 7}, {0, 8}, "PUMP\n* new comment", Encoding::utf16);  // a line added
    doc.replace({2, 13}, {2, 13}, "+1", Encoding::utf16);
    EXPECT_EQ(doc.text(), "D1000D PUMP\n* new comment I-P\nD1000E DENS*2+1\n");
    // Three cards and the empty line after the last line end make four.
    EXPECT_EQ(doc.line_count(), 4);
    doc.replace({2, 0}, {3, 0}, "", Encoding::utf16);  // a line removed
    EXPECT_EQ(doc.text(), "D1000D PUMP\n* new comment I-P\n");
    doc.replace_all("x");
    EXPECT_EQ(doc.line(0), "x");
}

// ---- Features ----

TEST(LspFeatures, TheDefinitionOfAnExpressionOrContinuationCardIsItsHeaderCard) {
    const Document doc(
        "D1000D A I-P\n"
        "D1000  a card of no kind\n"
        "D1000D B I-P\n"
        "* a comment card\n"
        "D1000E X\n"
        "D1000F +Y\n"
        "D1001E Z\n"
        "D1001D C I-P\n"
        "D1001D C AGAIN  I-P\n",
        1);
    // Each line and the line of its header card, -1 for none: a header card,
    // a card of no kind and a comment card have none; an expression card of
    // another number has none.
    const std::vector<std::pair<long, long>> header_of = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, 2},
                                                          {5, 2},  {6, -1}, {7, -1}, {8, -1}};
    for (const auto& [line, header] : header_of) {
        const json d = definition(doc, {line, 8}, "file:///s", Encoding::utf16);
        if (header < 0) {
            EXPECT_TRUE(d.is_null()) << "line " << line << ": " << d.dump();
        } else {
            EXPECT_EQ(d["uri"], "file:///s") << "line " << line;
            EXPECT_EQ(d["range"]["start"]["line"], header) << "line " << line;
        }
    }
}

// ---- The lint of a text in memory ----

// The diagnostics in one comparable text.
std::string listed(const std::vector<Diagnostic>& all) {
    std::ostringstream out;
    for (const Diagnostic& d : all) {
        // The bars around the card make blanks and control bytes at its ends count in the
        // comparison and show in a failure.
        out << d.line << ':' << d.column << ' ' << (d.severity == Severity::error ? 'E' : 'W') << ' ' << d.kind << ' '
            << d.compiler_stops << ' ' << d.related_line << ' ' << d.message << " |" << d.card << "|\n";
    }
    return out.str();
}

TEST(LspLintText, FindsWhatTheLintFindsInTheSameBytesOnDisk) {
    // Opened as binary so that the line ends stay the file's own bytes; the CR LF case below is
    // built from them.
    std::ifstream example(std::string(KARVEX_EXAMPLES) + "/KARVEXQN.DAT", std::ios::binary);
    const std::string example_text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    // Without this a missing example would compare the findings of two empty texts and pass.
    ASSERT_FALSE(example_text.empty());
    // The card's 13 characters and 70 blanks put the X in column 84, past the 80 columns, and the
    // CR some 5000 characters further on.
    const std::string long_line = "D1000E PRES*2" + std::string(70, ' ') + "X" + std::string(5000, 'Y') + "\r";
    // In the 80-column case 13 characters and 66 blanks make 79, so the CR itself is column 80.
    // The NUL case gives its length, 28, to keep what follows the first NUL.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"the example", example_text},
        {"the example with CR LF", [&] {
             std::string t;
             for (char c : example_text) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return t;
         }()},
        {"no line end at the end", "D1000D A I-P\nD1000E PRES*2/SPGR/X"},
        {"a CR alone inside a line and at the end", "D1000D A\rB I-P\nD1000E PRES*2\r\r\nD1001D B I-P\r"},
        {"a blank line and an empty text after it", "D1000D A I-P\n\nD1000E X\n"},
        {"a line past column 80, a CR past it", long_line + "\nD1001D Z I-P\n"},
        {"an 80-column card ending in CR", "D1000D A I-P\nD1000E PRES*2" + std::string(66, ' ') + "\r\n"},
        {"NUL and control bytes", std::string("D1000D A\0\t I-P\nD1000E P\0RES\n", 28)},
        {"nothing", ""},
        {"a line end alone", "\n"},
        {"a duplicate and a second expression card", "D1000D A I-P\nD1000E X\nD1000E Y\nD1000D B I-P\nD1000E Z\n"},
    };
    for (const auto& [what, text] : cases) {
        test::Collected memory;
        const FileResult r = lint_text(text, "KARVEXQN.DAT", LintOptions(), memory);
        EXPECT_EQ(r.outcome, FileOutcome::linted) << what;
        EXPECT_EQ(listed(memory.all), listed(test::lint_text(text))) << what;
    }
}

// ---- The message loop ----

std::string framed(const json& j) { return frame(j.dump()); }

// The input in chunks; a chunk marked late is not ready the first time it
// is asked for, as a message that arrives while the server works: the loop
// asks before it starts to lint and again before it publishes.
class ScriptedInput : public Input {
public:
    struct Chunk {
        std::string bytes;
        bool late = false;
    };
    explicit ScriptedInput(std::vector<Chunk> chunks) : chunks_(std::move(chunks)) {}
    // Gives at most the rest of one chunk, so two chunks do not come in a single read. 0 means the
    // end of the input; a chunk must therefore not be empty, or its read would look like the end.
    // Whether the chunk is late is not looked at here: a read without asking gets the bytes at
    // once.
    long read(char* into, std::size_t size) override {
        if (next_ >= chunks_.size()) return 0;
        Chunk& c = chunks_[next_];
        const std::size_t n = std::min(size, c.bytes.size() - at_);
        std::copy_n(c.bytes.data() + at_, n, into);
        at_ += n;
        if (at_ == c.bytes.size()) {
            ++next_;
            at_ = 0;
            // The next chunk starts unasked, so each late chunk says "not ready" once for itself.
            asked_ = false;
        }
        return static_cast<long>(n);
    }
    // Has a side effect: the first question about a late chunk is answered no and remembered, the
    // second yes. A change in how often the loop asks shifts the moment at which a late chunk
    // arrives.
    bool ready() override {
        if (next_ >= chunks_.size()) return true;  // the end is there to read
        if (chunks_[next_].late && !asked_) {
            asked_ = true;
            return false;
        }
        return true;
    }

private:
    std::vector<Chunk> chunks_;
    // The chunk being read and how many of its bytes are already given out.
    std::size_t next_ = 0, at_ = 0;
    bool asked_ = false;
};

struct Transcript {
    int status = -1;
    std::vector<json> messages;
    // The answers to one request. Those with a null id do not match, since null equals no number.
    std::vector<json> with_id(int id) const {
        std::vector<json> out;
        for (const json& m : messages) if (m.contains("id") && m["id"] == id) out.push_back(m);
        return out;
    }
    std::vector<long> published_versions() const {
        std::vector<long> out;
        for (const json& m : messages)
            if (m.value("method", "") == "textDocument/publishDiagnostics") out.push_back(m["params"].value("version", -1L));
        // In the order of publication; a publication without a version shows as -1.
        return out;
    }
};

// Runs the whole loop over the chunks and keeps what it writes. With fail_after_writes at 0 the
// first write is already refused; the default of -1 refuses none.
Transcript run(std::vector<ScriptedInput::Chunk> chunks, long fail_after_writes = -1) {
    ScriptedInput input(std::move(chunks));
    Transcript t;
    long writes = 0;
    t.status = serve(input, [&](const std::string& body) {
        if (fail_after_writes >= 0 && writes >= fail_after_writes) return false;
        ++writes;
        // Throws on a body that is not valid JSON, so each message written in these tests is
        // checked for that as well.
        t.messages.push_back(json::parse(body));
        return true;
    });
    return t;
}

const std::string init = framed({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
// Both messages are needed for a status of 0: an exit without the shutdown before it ends with 1.
const std::string bye = framed({{"jsonrpc", "2.0"}, {"id", 99}, {"method", "shutdown"}}) +
                        framed({{"jsonrpc", "2.0"}, {"method", "exit"}});

std::string open_text(long version, const std::string& text) {
    return framed({{"jsonrpc", "2.0"},
                   {"method", "textDocument/didOpen"},
                   {"params", {{"textDocument", {{"uri", "file:///s"}, {"languageId", "k"}, {"version", version}, {"text", text}}}}}});
}
// The change has no range, so its text replaces the whole text of the document.
std::string change_text(long version, const std::string& text) {
    return framed({{"jsonrpc", "2.0"},
                   {"method", "textDocument/didChange"},
                   {"params", {{"textDocument", {{"uri", "file:///s"}, {"version", version}}},
                               {"contentChanges", json::array({{{"text", text}}})}}}});
}

TEST(LspLoop, AnswersBrokenMessagesAndGoesOn) {
    const Transcript t = run({{framed({{"jsonrpc", "2.0"}, {"id", 5}, {"method", "textDocument/hover"}}) + init +
                               frame("{\"id\":") + frame("\"text\"") + frame("[]") + frame(std::string("\xff\xfe", 2)) +
                               framed({{"jsonrpc", "2.0"}, {"id", 6}, {"method", "no/such"}}) +
                               framed({{"jsonrpc", "2.0"}, {"id", 7}, {"method", "textDocument/hover"}, {"params", 3}}) +
                               open_text(1, "D1000D A I-P\n") +
                               framed({{"jsonrpc", "2.0"}, {"id", 8}, {"method", "textDocument/hover"},
                                       {"params", {{"textDocument", {{"uri", "file:///s"}}},
                                                   {"position", {{"line", 1e30}, {"character", 0}}}}}}) +
                               framed({{"jsonrpc", "2.0"}, {"id", 9}, {"method", "textDocument/hover"},
                                       {"params", {{"textDocument", {{"uri", "file:///s"}}},
                                                   {"position", {{"line", -5}, {"character", 99999999999LL}}}}}}) +
                               frame(std::string(100000, '[') + std::string(100000, ']')) +
                               framed({{"jsonrpc", "2.0"}, {"id", true}, {"method", "shutdown"}}) + bye}});
    EXPECT_EQ(t.status, 0);
    ASSERT_EQ(t.with_id(5).size(), 1u);
    EXPECT_EQ(t.with_id(5)[0]["error"]["code"], -32002);  // before initialize
    std::vector<int> null_id_codes;
    for (const json& m : t.messages)
        if (m.contains("id") && m["id"].is_null()) null_id_codes.push_back(m["error"]["code"]);
    // In order of sending: the cut-off object, a string, an empty array, bytes that are not UTF-8,
    // the array nested 100000 deep, and the shutdown whose id is true. Text that cannot be parsed
    // gives -32700, JSON that is no valid request -32600. No usable id can be read from these, so
    // the answers carry null.
    EXPECT_EQ(null_id_codes, (std::vector<int>{-32700, -32600, -32600, -32700, -32600, -32600}));
    EXPECT_EQ(t.with_id(6)[0]["error"]["code"], -32601);
    EXPECT_EQ(t.with_id(7)[0]["error"]["code"], -32602);
    EXPECT_EQ(t.with_id(8)[0]["error"]["code"], -32602);  // a line of 1e30
    EXPECT_EQ(t.with_id(9)[0]["error"]["code"], -32602);  // a character past 32 bits
    EXPECT_TRUE(t.with_id(99)[0]["result"].is_null());
}

TEST(LspLoop, EndsCleanlyWhereTheInputCannotBeReadOn) {
    // The line without a colon breaks the framing, and nothing after it can be found again. The
    // shutdown and exit behind it go unread, so the status is 1 and not 0.
    EXPECT_EQ(run({{init + "garbage\r\n\r\n" + bye}}).status, 1);                      // broken framing
    EXPECT_EQ(run({{init + "Content-Length: 50\r\n\r\n{"}}).status, 1);                 // cut short
    EXPECT_EQ(run({{init}}).status, 1);                                                 // gone without exit
    EXPECT_EQ(run({{init + framed({{"jsonrpc", "2.0"}, {"method", "exit"}})}}).status, 1);  // exit without shutdown
    // A client that takes no more output: the loop ends at once.
    const Transcript t = run({{init + open_text(1, "D1000D A I-P\n") + change_text(2, "x\n")}, {bye}}, 0);
    // Not even the answer to initialize is kept, as the very first write is refused.
    EXPECT_EQ(t.messages.size(), 0u);
    EXPECT_EQ(t.status, 1);
}

TEST(LspLoop, ANewerChangeDropsTheWorkForAnOlderOne) {
    // A notification that needs nothing, arriving while the server works.
    const std::string later = framed({{"jsonrpc", "2.0"}, {"method", "$/nothing"}});
    // Version 2 arrives while version 1 is linted: only 2 is published.
    const Transcript late = run({{init + open_text(1, "D1000D A I-P\nD1000E x\n")},
                                 {change_text(2, "D1000D A I-P\nD1000E DENS/2/DIA\n"), true},
                                 {later, true},
                                 {later, true},
                                 {bye, true}});
    // The chunk with version 2 says "not ready" when asked before the lint of version 1 and
    // "ready" when asked before its publication, so the change is read in between and the findings
    // of version 1 are dropped.
    EXPECT_EQ(late.published_versions(), (std::vector<long>{2}));
    // The last message is the answer to shutdown, as exit gets none; the one before it is the
    // publication.
    const json& d = late.messages[late.messages.size() - 2]["params"]["diagnostics"];
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["code"], "binding");
    // Changes that are all there before the work starts: the last alone.
    std::string burst = init + open_text(1, "D1000D A I-P\n");
    // Every text differs and all of them stand in one chunk that is not late, so input is ready
    // until version 30 has been read.
    for (long v = 2; v <= 30; ++v) burst += change_text(v, "D1000D A I-P\nD1000E DENS*" + std::to_string(v) + "\n");
    const Transcript t = run({{burst}, {later, true}, {bye, true}});
    EXPECT_EQ(t.published_versions(), (std::vector<long>{30}));
    // A change that gives no version is the version after the text's.
    const std::string unversioned = framed(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didChange"},
         {"params", {{"textDocument", {{"uri", "file:///s"}}}, {"contentChanges", json::array({{{"text", "x\n"}}})}}}});
    // The text is opened as version 5, so the change makes it 6. Version 5 itself is not
    // published, because the change comes in the same chunk as the open.
    EXPECT_EQ(
        run({{init + open_text(5, "D1000D A I-P\n") + unversioned}, {later, true}, {bye, true}}).published_versions(),
        (std::vector<long>{6}));
}

}  // namespace
}  // namespace karvex::lint::lsp
