// Test support: one whole run in the current directory, the road of
// compiler_main on a Run the caller can look into afterwards:
// how many errors it counted, which boxes it showed, and which calls to the
// system it made, the fault plan given making its chosen call fail.
#pragma once

#include <memory>
#include <vector>

#include "compiler/compiler_main.hpp"
#include "compiler/file_set.hpp"
#include "compiler/run.hpp"
#include "io/file_layer.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/recording.hpp"

namespace karvex::test {

struct ObservedRun {
    int error_count = 0;
    std::vector<Box> boxes;
    std::vector<FileOpRecord> ops;
    std::size_t ops_before_close = 0;  // calls made before the closing sequence
};

inline ObservedRun run_observed(const FaultPlan& plan) {
    RecordingPlatform platform;
    FaultySystemCalls calls;
    calls.plan = plan;
    FileLayer files(platform_line_end, calls);
    auto run = std::make_unique<Run>(platform, files);
    // run_compiler, with the operations counted before its closing.
    static_cast<void>(run_to_closing(*run));
    const std::size_t before_close = calls.ops.size();
    close_file_set(run->files, run->units, run->messages);
    return {run->messages.error_count, std::move(platform.boxes), std::move(calls.ops), before_close};
}

}  // namespace karvex::test
