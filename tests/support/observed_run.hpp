// Test support: one whole run in the current directory, the road of
// compiler_main on a Run the caller can look into afterwards:
// how many errors it counted, which boxes it showed and, with the fault plan
// given, which file operations it made.
#pragma once

#include <memory>
#include <vector>

#include "compiler/compiler_main.hpp"
#include "compiler/run.hpp"
#include "io/file_layer.hpp"
#include "support/recording.hpp"

namespace karvex::test {

struct ObservedRun {
    int error_count = 0;
    std::vector<Box> boxes;
    std::vector<FileOpRecord> ops;
};

inline ObservedRun run_observed(const FaultPlan& plan) {
    RecordingPlatform platform;
    FileLayer files;
    files.plan = plan;
    files.record_ops = true;
    auto run = std::make_unique<Run>(platform, files);
    run_compiler(*run);
    return {run->messages.error_count, std::move(platform.boxes), std::move(files.ops)};
}

}  // namespace karvex::test
