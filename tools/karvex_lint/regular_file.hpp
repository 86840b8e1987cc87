// A source is read only when it is a regular file: a named pipe would make
// the lint wait for a writer for ever, a device (/dev/zero) would give cards
// without end. The look opens without blocking and asks what was opened;
// a link to a regular file is a regular file.
#pragma once

#include <string>

namespace karvex::lint {

// What the file at `path` is when it can be opened and is no regular file
// ("a named pipe, not a regular file", ...); empty for a regular file, and for a
// directory or a file that cannot be opened, whose open then says why.
std::string not_regular_file(const std::string& path);

}  // namespace karvex::lint
