// What the file layer asks of the system about a file beyond its transfers:
// whether a file just opened may be used as the run means to use it, and the
// rename that puts a finished file under its name. Each returns 0 or the
// system's status code.
#pragma once

#include <string>

namespace karvex::file_checks {

// A file the run writes without creating it is written through no second
// name: a hard link planted under one of the run's names (a snapshot of the
// directory made with links) keeps its bytes. EMLINK when the open file has
// more than one name.
int refuse_second_name(int fd);

// The run's source is a regular file: a named pipe, a device or a socket
// would make a read wait or never end. EINVAL when the open file is not a
// regular file.
int refuse_not_regular(int fd);

// Puts the file `from` under the name `to`, replacing in one step what stood
// there (a link under `to` is replaced itself).
int rename_replacing(const std::string& from, const std::string& to);

}  // namespace karvex::file_checks
