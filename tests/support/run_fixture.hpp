// Test support: a whole run over a fresh temporary directory, with a
// recording platform and a file layer whose fault plan the test may set.
#pragma once

#include <memory>
#include <string>

#include "io/file_layer.hpp"
#include "compiler/run.hpp"
#include "support/recording.hpp"
#include "support/temp_dir.hpp"

namespace karvex::test {

struct RunFixture {
    TempDir dir;
    RecordingPlatform platform;
    FileLayer files;
    std::unique_ptr<Run> run = std::make_unique<Run>(platform, files);

    // A fresh run (new state, same directory, same file layer).
    void new_run() { run = std::make_unique<Run>(platform, files); }
    std::string contents(const std::string& name) const { return read_file(dir.file(name)); }
    bool has(const std::string& name) const { return file_exists(dir.file(name)); }
    void put(const std::string& name, const std::string& text) const { write_file(dir.file(name), text); }
};

inline std::string line80(const std::string& text) {
    std::string s = text;
    s.resize(80, ' ');
    return s;
}

}  // namespace karvex::test
