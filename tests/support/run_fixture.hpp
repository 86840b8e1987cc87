// Test support: a whole run over a fresh temporary directory, with a
// recording platform and a file layer whose fault plan the test may set.
#pragma once

#include <memory>
#include <string>

#include "compiler/file_set.hpp"
#include "compiler/run.hpp"
#include "io/file_layer.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/recording.hpp"
#include "support/temp_dir.hpp"

namespace karvex::test {

struct RunFixture {
    TempDir dir;
    RecordingPlatform platform;
    FaultySystemCalls calls;  // a test plans its faults here
    FileLayer files{platform_line_end, calls};
    std::unique_ptr<Run> run = std::make_unique<Run>(platform, files);

    // A fresh run (new state, same directory, same file layer).
    void new_run() { run = std::make_unique<Run>(platform, files); }
    // The run's file set, opened and closed.
    Flow open_files() { return open_file_set(run->files, run->units, run->messages); }
    void close_files() { close_file_set(run->files, run->units, run->messages); }
    std::string contents(const std::string& name) const { return read_file(dir.file(name)); }
    bool has(const std::string& name) const { return file_exists(dir.file(name)); }
    void put(const std::string& name, const std::string& text) const { write_file(dir.file(name), text); }
};

}  // namespace karvex::test
