// Test support: one whole run in the current directory, made of the same
// steps as compiler_main but on a Run the caller can look into afterwards:
// how many errors it counted, which boxes it showed and, with the fault plan
// given, which file operations it made.
#pragma once

#include <memory>
#include <vector>

#include "run/file_layer.hpp"
#include "run/file_set.hpp"
#include "run/run.hpp"
#include "source/card_loop.hpp"
#include "support/recording.hpp"

namespace karvex::test {

struct ObservedRun {
    int error_count = 0;
    std::vector<Box> boxes;
    std::vector<FileOpRecord> ops;
    std::size_t ops_before_close = 0;  // operations made before the closing sequence
};

inline ObservedRun run_observed(const FaultPlan& plan) {
    RecordingPlatform platform;
    FileLayer files;
    files.plan = plan;
    files.record_ops = true;
    auto run = std::make_unique<Run>(platform, files);
    if (open_file_set(*run) == Flow::go_on) run_card_loop(*run);
    const std::size_t before_close = files.ops.size();
    close_file_set(*run);
    return {run->messages.error_count, std::move(platform.boxes), std::move(files.ops), before_close};
}

}  // namespace karvex::test
