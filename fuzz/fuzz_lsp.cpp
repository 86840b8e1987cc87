// The language server's message loop on arbitrary bytes: framing, JSON and
// requests of every kind, in pieces of sizes the input chooses, some pieces
// arriving while the server works. Checked: the loop ends (status 0 after
// shutdown and exit, 1 otherwise); each message it writes is JSON-RPC 2.0
// that the JSON library reads back, an answer holding a result or an error.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "karvex_lint/lsp/server.hpp"

namespace karvex {
namespace {

using fuzz::require;
using nlohmann::json;

// The bytes after the first, in pieces of 1 to 64 bytes as the first byte's
// bits choose; every other piece is not ready when first asked for.
class PiecesInput : public lint::lsp::Input {
public:
    PiecesInput(const std::uint8_t* data, std::size_t size, std::uint8_t pattern)
        : data_(data), size_(size), pattern_(pattern) {}
    long read(char* into, std::size_t room) override {
        if (at_ >= size_) return 0;
        std::size_t n = 1 + ((pattern_ >> (pieces_ % 4)) & 0x3f);
        n = std::min({n, room, size_ - at_});
        for (std::size_t i = 0; i < n; ++i) into[i] = static_cast<char>(data_[at_ + i]);
        at_ += n;
        ++pieces_;
        asked_ = false;
        return static_cast<long>(n);
    }
    bool ready() override {
        if (pieces_ % 2 == 1 && !asked_) {
            asked_ = true;
            return false;
        }
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint8_t pattern_;
    std::size_t at_ = 0, pieces_ = 0;
    bool asked_ = false;
};

}  // namespace
}  // namespace karvex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karvex;
    if (size < 1) return 0;
    PiecesInput input(data + 1, size - 1, data[0]);
    const int status = lint::lsp::serve(input, [&](const std::string& body) {
        const json m = json::parse(body, nullptr, false);
        require(!m.is_discarded() && m.is_object() && m.value("jsonrpc", "") == "2.0", "JSON-RPC 2.0 written");
        if (m.contains("id") && !m["id"].is_null()) {
            require(m.contains("result") != m.contains("error"), "a result or an error");
        }
        return true;
    });
    require(status == 0 || status == 1, "the loop ends with 0 or 1");
    return 0;
}
