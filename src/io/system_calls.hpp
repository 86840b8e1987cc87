// The system's own calls on files, behind an interface: the file layer makes
// every call of a run through one. The layer takes the system's own
// (system_calls()); a test may hand it a wrapper around them instead, which
// can count, fail and record the calls.
#pragma once

#include <cstddef>
#include <string>

namespace karvex {

enum class OpenStatus { old_file, new_file, unknown };  // "OLD", "NEW", "UNKNOWN"

// What an open may do with the file, and whether it follows a link under the
// name.
enum class Access {
    read_write,     // read and write; a link is refused
    read,           // read only; a link is refused
    read_via_link,  // read only; a link is followed to its target
};

// Each call returns 0 or the system's status code (errno).
class SystemCalls {
public:
    virtual ~SystemCalls() = default;

    // Whether a file of this name exists (a link counts when its target
    // exists); whether the name is a symbolic link, whatever it points to.
    virtual bool exists(const std::string& name) = 0;
    virtual bool is_link(const std::string& name) = 0;
    // Opens the file: its descriptor, and its size (-1 for what is no
    // regular file). "NEW" creates it and fails when anything stands under
    // the name; a link under the name is refused unless `access` follows it;
    // a file written without being created that has a second name, and a
    // source that is no regular file, are refused once open, and what the
    // open made is removed again.
    virtual int open(const std::string& name, OpenStatus status, Access access, int& fd, long long& size) = 0;
    // Up to `size` bytes from the file's offset on: `got` of them, 0 at the
    // end of the file.
    virtual int read(int fd, char* into, std::size_t size, std::size_t& got) = 0;
    // All of the bytes, from the file's offset on.
    virtual int write(int fd, const char* from, std::size_t size) = 0;
    virtual int seek(int fd, long long at) = 0;
    virtual int truncate(int fd, long long length) = 0;
    virtual int close(int fd) = 0;
    // Removes the name itself (a link, not its target).
    virtual int remove(const std::string& name) = 0;
    // Puts the file `from` under the name `to`, replacing in one step what
    // stood there (a link under `to` is replaced itself).
    virtual int rename(const std::string& from, const std::string& to) = 0;
};

// The system's own calls.
SystemCalls& system_calls();

}  // namespace karvex
