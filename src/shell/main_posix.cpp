// The Linux console program: the argument text from the command line, a
// console platform, one compilation; exit status 0 in every case.
#include <csignal>
#include <string>
#include <vector>

#include "compiler/compiler_main.hpp"
#include "shell/command_line.hpp"
#include "shell/posix_platform.hpp"
#include "shell/start_application.hpp"

int main(int argc, char** argv) {
    // A file-size limit is a failed write, reported as one, not a signal
    // that ends the run without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    karvex::PosixPlatform platform;
    karvex::start_application(platform, karvex::argument_text_from_args(args),
                              [](karvex::Platform& p) { karvex::compiler_main(p); },
                              karvex::typed_source_path(args));
    return 0;
}
