// A whole run on an arbitrary source with one call to the system on a file
// failing: the fault sweep for any source. The first two bytes choose the
// call (their value, little-endian, modulo the number of calls of the
// fault-free run, plus 1); the rest is KARVEXQN.DAT, with DIAG.FIL present.
// The source is run once without a fault, to count its calls and keep its
// outputs, then once with the chosen call failing.
//
// Checked: the faulted run ends; the fault hit the operation chosen; the
// failure is shown in a box with the failing file's name, or is one the
// run's rules let pass in silence; a run that counts no error keeps the
// library and the directory copy of the fault-free run, byte for byte; a run
// that counts an error leaves neither (an emptied file at most); a failure
// that the fault-free run did not have is counted and shown in one box with
// the failing file's name; scratch files are gone unless their own removal
// failed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_check.hpp"
#include "io/file_layer.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/fault_rule.hpp"
#include "support/observed_run.hpp"
#include "support/temp_dir.hpp"

namespace karvex {
namespace {

using fuzz::require;

struct Outcome {
    int error_count = 0;
    std::size_t boxes = 0;
    std::string first_box;
    bool failure_shown = false;  // a box names the file of the failed operation
    std::vector<FileOpRecord> ops;
    std::size_t ops_before_close = 0;
    bool library_kept = false, directory_kept = false;
    std::string library, directory;
};

// One run in an emptied directory holding only the source and DIAG.FIL.
Outcome run_with(const std::string& dir, const std::string& source, long fail_index) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(entry, ec);
    test::write_file("KARVEXQN.DAT", source);
    test::write_file("DIAG.FIL", "");

    FaultPlan plan;
    plan.fail_global_index = fail_index;
    plan.global_code = 28;
    test::ObservedRun observed = test::run_observed(plan);

    Outcome out;
    out.error_count = observed.error_count;
    out.boxes = observed.boxes.size();
    if (!observed.boxes.empty()) out.first_box = observed.boxes.front().text;
    if (fail_index > 0 && observed.ops.size() >= static_cast<std::size_t>(fail_index)) {
        out.failure_shown = test::reported_in_a_box(observed.boxes, observed.ops[static_cast<std::size_t>(fail_index - 1)].name);
    }
    out.ops = std::move(observed.ops);
    out.ops_before_close = observed.ops_before_close;
    out.library_kept = test::file_exists("KARVEXQN.RPN");
    out.directory_kept = test::file_exists("KARVEXQN.CTX");
    if (out.library_kept) out.library = test::read_file("KARVEXQN.RPN");
    if (out.directory_kept) out.directory = test::read_file("KARVEXQN.CTX");
    for (const char* scratch : {"TMP$FIL", "TMP$EQN"}) {
        bool removal_failed = fail_index > 0 && out.ops.size() >= static_cast<std::size_t>(fail_index) &&
                              out.ops[static_cast<std::size_t>(fail_index - 1)].op == FileOp::remove &&
                              out.ops[static_cast<std::size_t>(fail_index - 1)].name == scratch;
        require(removal_failed || !test::file_exists(scratch), "no scratch file left", scratch);
    }
    return out;
}

}  // namespace
}  // namespace karvex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karvex;
    if (size < 2) return 0;
    static test::TempDir dir;  // current directory for the whole process
    const unsigned choice = static_cast<unsigned>(data[0]) | (static_cast<unsigned>(data[1]) << 8);
    const std::string source(reinterpret_cast<const char*>(data + 2), size - 2);

    const Outcome clean = run_with(dir.path(), source, 0);
    require(clean.boxes == 0, "no box in the fault-free run");
    require(!clean.ops.empty(), "the run does file work");
    const long index = 1 + static_cast<long>(choice % clean.ops.size());
    const FileOpRecord& planned = clean.ops[static_cast<std::size_t>(index - 1)];
    const Outcome out = run_with(dir.path(), source, index);
    const std::string where = std::string(file_op_name(planned.op)) + " " + planned.name;

    require(out.ops.size() >= static_cast<std::size_t>(index), "the faulted run reaches the operation", where);
    const FileOpRecord& hit = out.ops[static_cast<std::size_t>(index - 1)];
    require(hit.failed && hit.op == planned.op && hit.name == planned.name, "the fault hits the operation chosen",
            where);
    require(out.failure_shown || test::may_fail_unreported(hit, static_cast<std::size_t>(index), out.ops_before_close),
            "the failure is reported, or one the rules let pass", where);

    if (out.error_count == 0) {
        require(clean.error_count == 0, "a fault does not take an error away", where);
        require(out.library_kept && out.directory_kept, "a run without errors keeps its library", where);
        require(out.library == clean.library && out.directory == clean.directory,
                "a run without errors keeps the fault-free library, byte for byte", where);
        require(out.boxes == 0, "no box without a counted error", where);
        return 0;
    }
    require(!(out.library_kept && !out.library.empty()) && !(out.directory_kept && !out.directory.empty()),
            "a run with an error leaves no library or directory copy", where);
    if (clean.error_count == 0) {
        require(out.error_count == 1, "one failed operation is one counted error", where);
        require(out.boxes == 1, "a failure of the run is shown in one box", where);
        require(test::names_the_file(out.first_box, planned.name), "the box names the failing file", out.first_box);
    }
    return 0;
}
