/*
 * Serves lint findings and editor features for open texts over framed JSON-RPC on standard input
 * and output. The loop in serve feeds bytes to a FrameDecoder and hands each body to the Server,
 * which answers a request at once and applies a notification to its open documents. An edit only
 * marks its document as changed. The loop lints such a document once no input is waiting, handles
 * what came in during the lint, and publishes the findings if they still fit the text. Apart from
 * exit, nothing is acted on before initialize.
 */
#include "karvex_lint/lsp/server.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <exception>
#include <iostream>

#include "karvex/version.hpp"
#include "karvex_lint/lsp/features.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>
#endif

namespace karvex::lint::lsp {

namespace {

// The error codes of JSON-RPC and of the protocol.
constexpr int parse_error = -32700;
constexpr int invalid_request = -32600;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;
constexpr int internal_error = -32603;
constexpr int server_not_initialized = -32002;

// The replace handler puts U+FFFD for bytes that are not UTF-8, where the default would throw. The
// indent of -1 keeps the message on one line.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A whole number of the protocol (a line, a character, a version): an
// integer of 32 bits, or the parameters do not fit.
long integer_of(const json& j) {
    if (!j.is_number_integer()) throw std::invalid_argument("a line, character or version is a whole number");
    // An unsigned value is capped before the conversion, since a huge one would turn negative:
    // 18446744073709551615 would become -1 and pass the range check. Capped it is 1099511627776,
    // which the check refuses.
    const auto v = j.is_number_unsigned() ? static_cast<long long>(std::min<std::uint64_t>(j.get<std::uint64_t>(), 1ull << 40))
                                          : j.get<long long>();
    // The bounds are those of 32 bits because long has only that width on Windows, so the cast
    // below loses nothing.
    if (v < -2147483648LL || v > 2147483647LL) throw std::invalid_argument("a line, character or version out of range");
    return static_cast<long>(v);
}

// A missing or mistyped member throws, here and in the helpers below; handle turns that into
// invalid_params for a request and a line on standard error for a notification.
Position position_of(const json& p) { return Position{integer_of(p.at("line")), integer_of(p.at("character"))}; }

// An absent version and a null one count alike: didOpen then takes 0, didChange the current
// version plus one.
long version_of(const json& text_document, long otherwise) {
    return text_document.contains("version") && !text_document["version"].is_null() ? integer_of(text_document["version"])
                                                                                     : otherwise;
}

// The reference points into `params` and is good only as long as that object lives.
const std::string& uri_of(const json& params) { return params.at("textDocument").at("uri").get_ref<const std::string&>(); }

}  // namespace

// After one failed send nothing more is sent. serve asks gone() after each handled message and
// ends its loop then.
void Server::write(const json& message) {
    if (gone_) return;
    if (!send_(dump(message))) gone_ = true;
}

void Server::reply(const json& id, json result) {
    write(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Server::fail(const json& id, int code, const std::string& message) {
    write(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Server::notify(const std::string& method, json params) {
    write(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

// Every outcome is settled here by the kind of message: a request that throws gets an error reply,
// a notification that throws gets none. Text that does not parse is answered with a null id, since
// no id could be read from it.
void Server::handle(const std::string& body) {
    json message;
    try {
        message = json::parse(body);
    } catch (const json::exception& e) {
        fail(nullptr, parse_error, std::string("the message is not JSON: ") + e.what());
        return;
    }
    if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
        // A response to a request of ours: the server sends none, so none is awaited.
        if (message.is_object() && message.contains("id") && (message.contains("result") || message.contains("error")))
            return;
        const json id = message.is_object() && message.contains("id") ? message["id"] : json(nullptr);
        // Only a number or a string is echoed as the id; an object, array or boolean sent in its
        // place is answered with null.
        fail(id.is_number() || id.is_string() ? id : json(nullptr), invalid_request, "not a request or notification");
        return;
    }
    const std::string method = message["method"];
    // Absent params become an empty object, so a handler that needs a member fails in at() and the
    // client is told that the parameters do not fit.
    const json params = message.contains("params") ? message["params"] : json::object();
    // The mere presence of an id makes a request. One with "id": null is therefore refused below
    // and not run as a notification.
    const bool is_request = message.contains("id");
    if (is_request) {
        const json& id = message["id"];
        if (!id.is_number() && !id.is_string()) {
            fail(nullptr, invalid_request, "the id of a request is a number or a string");
            return;
        }
        try {
            request(id, method, params);
        } catch (const json::exception& e) {
            // Both narrower handlers must stand before the one for std::exception, from which
            // their types derive; otherwise bad parameters would be reported as internal errors.
            fail(id, invalid_params, std::string("the parameters of ") + method + " do not fit: " + e.what());
        } catch (const std::invalid_argument& e) {
            fail(id, invalid_params, std::string("the parameters of ") + method + " do not fit: " + e.what());
        } catch (const std::exception& e) {
            fail(id, internal_error, e.what());
        }
        return;
    }
    try {
        notification(method, params);
    } catch (const std::exception& e) {
        // A notification has no answer: a word on standard error.
        std::cerr << "karvex-lint: " << method << ": " << e.what() << "\n";
    }
}

json Server::initialize(const json& params) {
    // UTF-16 is the protocol's default and holds unless the client lists utf-8, at whatever place:
    // ["utf-16", "utf-8"] gives utf-8. The choice sets how characters are counted in every later
    // position, so it is made before any document is opened.
    encoding_ = Encoding::utf16;
    std::string chosen = "utf-16";
    if (params.is_object() && params.contains("capabilities")) {
        const json& caps = params["capabilities"];
        if (caps.is_object() && caps.contains("general") && caps["general"].is_object() &&
            caps["general"].contains("positionEncodings") && caps["general"]["positionEncodings"].is_array()) {
            for (const json& enc : caps["general"]["positionEncodings"]) {
                if (enc == "utf-8") {
                    encoding_ = Encoding::utf8;
                    chosen = "utf-8";
                    break;
                }
            }
        }
    }
    // What is announced here must match what request and notification handle: change 2 is the
    // protocol's incremental sync, applied in didChange, and semantic tokens are served for the
    // full text only.
    return json{
        {"capabilities",
         {{"positionEncoding", chosen},
          {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
          {"hoverProvider", true},
          {"documentSymbolProvider", true},
          {"definitionProvider", true},
          {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
          {"completionProvider", {{"resolveProvider", false}}},
          {"semanticTokensProvider", {{"legend", semantic_legend()}, {"full", true}, {"range", false}}}}},
        {"serverInfo", {{"name", "karvex-lint"}, {"version", std::string(project_version)}}}};
}

// Null means that the document is not open; params without a textDocument uri throw instead.
Server::Open* Server::open_doc(const json& params) {
    const auto found = docs_.find(uri_of(params));
    return found == docs_.end() ? nullptr : &found->second;
}

// Code actions may be asked for before the loop has linted the latest edit, so the text is linted
// here when needed. `changed` stays set, which leaves the document for lint_next and its findings
// still to be published.
const std::vector<Diagnostic>& Server::current_findings(const std::string& uri, Open& o) {
    if (o.linted_version != o.doc.version() || o.changed) {
        o.lint.lint(o.doc.text(), uri);
        o.linted_version = o.doc.version();
    }
    return o.lint.found();
}

// The order of the checks is the life of the session: initialize once, then the other requests,
// then none after shutdown. Each path sends a single reply.
void Server::request(const json& id, const std::string& method, const json& params) {
    if (method == "initialize") {
        if (initialized_) return fail(id, invalid_request, "initialize was sent before");
        initialized_ = true;
        return reply(id, initialize(params));
    }
    if (!initialized_) return fail(id, server_not_initialized, "initialize comes first");
    if (shutdown_) return fail(id, invalid_request, "the server is shut down");
    if (method == "shutdown") {
        shutdown_ = true;
        return reply(id, nullptr);
    }
    const bool on_text = method.rfind("textDocument/", 0) == 0;
    Open* o = on_text ? open_doc(params) : nullptr;
    // Naming the served methods lets an unknown textDocument method fall through to
    // method_not_found even when its document is not open. A new method that uses `o` must be
    // added here too, or it would dereference null.
    if (on_text && o == nullptr &&
        (method == "textDocument/hover" || method == "textDocument/documentSymbol" ||
         method == "textDocument/definition" || method == "textDocument/codeAction" ||
         method == "textDocument/completion" || method == "textDocument/semanticTokens/full")) {
        return fail(id, invalid_params, "the document " + uri_of(params) + " is not open");
    }
    if (method == "textDocument/hover") return reply(id, hover(o->doc, position_of(params.at("position")), encoding_));
    if (method == "textDocument/documentSymbol") return reply(id, document_symbols(o->doc, encoding_));
    if (method == "textDocument/definition")
        return reply(id, definition(o->doc, position_of(params.at("position")), uri_of(params), encoding_));
    if (method == "textDocument/completion")
        return reply(id, completion(o->doc, position_of(params.at("position")), encoding_));
    if (method == "textDocument/semanticTokens/full") return reply(id, semantic_tokens(o->doc, encoding_));
    if (method == "textDocument/codeAction") {
        const json& range = params.at("range");
        const std::string& uri = uri_of(params);
        // Only the lines of the range count; its characters are not read.
        return reply(id, code_actions(o->doc, current_findings(uri, *o), integer_of(range.at("start").at("line")),
                                      integer_of(range.at("end").at("line")), uri, encoding_));
    }
    fail(id, method_not_found, "no method " + method);
}

void Server::notification(const std::string& method, const json& params) {
    // Taken before the state check, so that exit ends the loop even without initialize or after
    // shutdown.
    if (method == "exit") {
        done_ = true;
        return;
    }
    if (!initialized_ || shutdown_) return;
    if (method == "textDocument/didOpen") {
        const json& td = params.at("textDocument");
        Open& o = docs_[td.at("uri").get<std::string>()];
        // A second open of the same uri starts afresh, with no findings or version left from the
        // earlier text.
        o = Open{};
        o.doc = Document(td.at("text").get<std::string>(), version_of(td, 0));
        return;
    }
    if (method == "textDocument/didChange") {
        Open* o = open_doc(params);
        if (o == nullptr) return;
        for (const json& change : params.at("contentChanges")) {
            const std::string& text = change.at("text").get_ref<const std::string&>();
            if (change.contains("range")) {
                const json& r = change["range"];
                o->doc.replace(position_of(r.at("start")), position_of(r.at("end")), text, encoding_);
            } else {
                o->doc.replace_all(text);
            }
        }
        o->doc.set_version(version_of(params.at("textDocument"), o->doc.version() + 1));
        // No lint is run here, so a burst of edits costs one lint when the input falls quiet.
        o->changed = true;
        return;
    }
    if (method == "textDocument/didClose") {
        const std::string uri = uri_of(params);
        // The empty list makes the client drop the findings it still shows. A uri that was not
        // open gets no message.
        if (docs_.erase(uri) > 0) notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
        return;
    }
    // didSave: the open text is what is linted, which saving does not change;
    // initialized, $/cancelRequest, $/setTrace and the rest need nothing.
}

bool Server::has_changed_text() const {
    for (const auto& [uri, o] : docs_) {
        if (o.changed) return true;
    }
    return false;
}

// Takes one document a call, so the loop can look at the input between two lints. The version goes
// along in the Work for publish to compare.
Server::Work Server::lint_next() {
    for (auto& [uri, o] : docs_) {
        if (!o.changed) continue;
        // Cleared before the lint, so that if the flag is set again by the time of publish, a
        // newer edit has come.
        o.changed = false;
        o.lint.lint(o.doc.text(), uri);
        Work w{uri, o.doc.version()};
        return w;
    }
    return {};
}

void Server::publish(Work work) {
    const auto found = docs_.find(work.uri);
    if (found == docs_.end()) return;  // closed meanwhile
    Open& o = found->second;
    // Dropping the work loses nothing when `changed` is set: the loop comes back to lint the newer
    // text.
    if (o.changed || o.doc.version() != work.version) return;  // a newer text is waiting
    o.linted_version = work.version;
    // The message is built as text, without a json tree of all the findings. It therefore does not
    // pass through write, and the check of gone_ is repeated at the end.
    std::string message = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":";
    append_json_string(message, work.uri);
    message += ",\"version\":" + std::to_string(work.version) + ",\"diagnostics\":";
    append_diagnostics(message, o.doc, o.lint.found(), work.uri, encoding_);
    message += "}}";
    if (!gone_ && !send_(message)) gone_ = true;
}

int serve(Input& input, Send send) {
    Server server(std::move(send));
    FrameDecoder decoder;
    std::string body, error;
    std::vector<char> buffer(1u << 16);
    bool ended = false;
    // Reads what is there (waiting for it when `wait`); false at the end.
    auto take = [&](bool wait) {
        // With nothing ready and no wait this returns true, for the input is still open; once the
        // end was seen, no further read is tried.
        if (ended || (!wait && !input.ready())) return !ended;
        const long got = input.read(buffer.data(), buffer.size());
        // A read error counts as the end of the input, like a read of 0 bytes.
        if (got <= 0) {
            ended = true;
            return false;
        }
        decoder.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        return true;
    };
    // Handles every whole message fed; false when the loop must end.
    auto handle_all = [&]() {
        for (;;) {
            switch (decoder.next(body, error)) {
            case FrameDecoder::Got::body:
                server.handle(body);
                // Messages already fed but behind an exit or a failed send stay unhandled.
                if (server.done() || server.gone()) return false;
                continue;
            case FrameDecoder::Got::skipped:
                std::cerr << "karvex-lint: " << error << "\n";
                continue;
            case FrameDecoder::Got::broken:
                std::cerr << "karvex-lint: the messages cannot be read on: " << error << "\n";
                return false;
            case FrameDecoder::Got::more:
                return true;
            }
        }
    };
    for (;;) {
        if (!handle_all()) break;
        if (server.has_changed_text()) {
            // Waiting input goes before the lint: three edits that arrive close together are all
            // applied first, then linted once.
            if (!ended && input.ready()) {
                take(false);
                continue;
            }
            Server::Work work = server.lint_next();
            // Every message that came meanwhile first: a newer change of the
            // same text makes this work stale.
            bool go_on = true;
            while (go_on && !ended && input.ready()) {
                take(false);
                go_on = handle_all();
            }
            // The finished lint is given up here, since the session is over or the stream
            // unreadable.
            if (!go_on) break;
            server.publish(std::move(work));
            continue;
        }
        // Reached only when no text is marked as changed, so edits that came just before the end
        // of the input are still linted and published.
        if (ended) break;
        // The one read that may block, made when there is nothing left to handle or lint.
        take(true);
    }
    if (server.done()) return server.exit_status();
    return 1;  // the input ended, or could not be read on, without exit
}

namespace {

#ifdef _WIN32
class StandardInput : public Input {
public:
    // Text mode would turn CR LF into LF and take Ctrl-Z for the end, and the bytes read would no
    // longer agree with Content-Length.
    StandardInput() { _setmode(_fileno(stdin), _O_BINARY); }
    long read(char* into, std::size_t size) override {
        return _read(_fileno(stdin), into, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 20)));
    }
    bool ready() override {
        DWORD available = 0;
        HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
        // The peek fails when the input is no pipe or the pipe is broken. Not ready is the answer
        // then, and the loop comes to its blocking read, which finds the data or the end.
        if (PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) == 0) return false;
        return available > 0;
    }
};
#else
class StandardInput : public Input {
public:
    long read(char* into, std::size_t size) override {
        for (;;) {
            const ssize_t got = ::read(0, into, size);
            // A signal that interrupts the read is not the end of the input, which serve would
            // take a negative count for.
            if (got < 0 && errno == EINTR) continue;
            return static_cast<long>(got);
        }
    }
    bool ready() override {
        pollfd p{0, POLLIN, 0};
        // The timeout of 0 makes this a mere look. A hangup counts as ready, so that the next read
        // finds the end.
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
    }
};
#endif

// The header, then the body as it is (a body of the largest sources is
// megabytes: not copied behind a header).
bool write_standard_output(const std::string& body) {
    const std::string header = frame_header(body.size());
    if (std::fwrite(header.data(), 1, header.size(), stdout) != header.size()) return false;
    if (std::fwrite(body.data(), 1, body.size(), stdout) != body.size()) return false;
    // stdout may hold the bytes back in its buffer, and the client would wait for a reply that was
    // never passed on.
    return std::fflush(stdout) == 0;
}

}  // namespace

int run_language_server() {
#ifdef _WIN32
    // Without binary mode each LF would go out as CR LF, breaking the header lines and the
    // announced length.
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A client that vanishes makes a write fail, not the process end.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    StandardInput input;
    return serve(input, write_standard_output);
}

}  // namespace karvex::lint::lsp
