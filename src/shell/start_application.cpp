#include "shell/start_application.hpp"

#include "shell/command_line.hpp"

namespace karvex {

void probe_source_file(Platform& platform, const std::string& path) {
    if (!platform.can_open_for_reading(path)) {
        platform.show_box("Could not open file " + path + " for reading", "Error", BoxKind::error);
    }
}

bool start_application(Platform& platform, const std::string& argument_text,
                       const std::function<void(Platform&)>& compile,
                       const std::optional<std::string>& typed_source_path) {
    if (!platform.create_hidden_window()) return false;

    // An argument text the 260-character buffers cannot hold is refused with
    // the command-line box, cut to what the buffer holds.
    if (argument_text.size() > max_path_chars) {
        platform.show_box(argument_text.substr(0, max_path_chars),
                          "Error reading KarVex system command line", BoxKind::plain);
        return false;
    }
    int words = count_words(argument_text);
    if (words == 0) {
        platform.show_box(usage_line, "Command Line:", BoxKind::plain);
        return false;
    }
    if (words < 3) {
        platform.show_box(argument_text, "Error reading KarVex system command line", BoxKind::plain);
        return false;
    }

    const std::string source_path = typed_source_path ? *typed_source_path : source_path_of(argument_text);
    probe_source_file(platform, source_path);

    std::string directory = directory_path_of(source_path);
    if (directory.empty() || !platform.change_directory(directory)) {
        platform.show_box(directory, "Error changing directory", BoxKind::error);
        return false;
    }
    // One run at a time in a directory: the lock is taken before the run
    // removes or creates any file there.
    if (!platform.lock_directory()) {
        platform.show_box(busy_text + directory, busy_caption, BoxKind::error);
        return false;
    }

    platform.drain_messages();
    compile(platform);
    platform.drain_messages();
    platform.post_quit();
    return true;
}

}  // namespace karvex
