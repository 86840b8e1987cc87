// karvex-lint --lsp: the language server. One thread reads the messages,
// answers each request at once and lints the open texts that changed; before
// it publishes a text's diagnostics it reads every message that has arrived
// meanwhile, so that a newer change drops the work for an older one.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "karvex_lint/diagnostic.hpp"
#include "karvex_lint/lsp/document.hpp"
#include "karvex_lint/lsp/framing.hpp"
#include "karvex_lint/lsp/incremental.hpp"

namespace karvex::lint::lsp {

// Where the messages come from: bytes, and whether more can be read at
// once without waiting.
class Input {
public:
    virtual ~Input() = default;
    // Up to `size` bytes; 0 at the end of the input, below 0 on a failure.
    virtual long read(char* into, std::size_t size) = 0;
    virtual bool ready() = 0;
};

// Where the messages go, each a JSON body to frame and write: false once
// they cannot be written (the client is gone).
using Send = std::function<bool(const std::string& body)>;

class Server {
public:
    explicit Server(Send send) : send_(std::move(send)) {}

    // One message body.
    void handle(const std::string& body);

    // Whether an open text changed since its diagnostics were published.
    bool has_changed_text() const;
    // The lint of one changed text, for publish() once newer messages are
    // read: its findings are the text's lint's.
    struct Work {
        std::string uri;
        long version = 0;
    };
    Work lint_next();
    // Publishes the work's diagnostics unless its text changed (or closed) since.
    void publish(Work work);

    bool done() const { return done_; }
    // 0 after shutdown and exit, 1 otherwise.
    int exit_status() const { return shutdown_ ? 0 : 1; }
    // The client vanished: nothing can be written.
    bool gone() const { return gone_; }

private:
    struct Open {
        Document doc;
        bool changed = true;
        long linted_version = -1;
        IncrementalLint lint;  // the findings of the text as last linted
    };
    Send send_;
    std::map<std::string, Open> docs_;
    bool initialized_ = false;
    bool shutdown_ = false;
    bool done_ = false;
    bool gone_ = false;
    Encoding encoding_ = Encoding::utf16;

    void write(const nlohmann::json& message);
    void reply(const nlohmann::json& id, nlohmann::json result);
    void fail(const nlohmann::json& id, int code, const std::string& message);
    void notify(const std::string& method, nlohmann::json params);
    void request(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
    void notification(const std::string& method, const nlohmann::json& params);
    nlohmann::json initialize(const nlohmann::json& params);
    Open* open_doc(const nlohmann::json& params);
    const std::vector<Diagnostic>& current_findings(const std::string& uri, Open& o);
};

// The message loop over `input`, answers through `send`; the exit status.
int serve(Input& input, Send send);

// karvex-lint --lsp on standard input and output.
int run_language_server();

}  // namespace karvex::lint::lsp
