// Test support, loaded with LD_PRELOAD into the karvex program: the system's
// write(2) on the file named in KARVEX_FAIL_WRITE ("NAME:N:CODE") fails with
// errno CODE at its N-th call on that file, as a full disk makes it fail.
// Every other write goes through.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using write_function = ssize_t (*)(int, const void*, size_t);

struct Plan {
    char name[256] = {};
    long occurrence = 0;
    int code = 0;
    long seen = 0;
    bool active = false;
};

Plan& plan() {
    static Plan p = [] {
        Plan made;
        const char* setting = std::getenv("KARVEX_FAIL_WRITE");
        if (setting != nullptr &&
            std::sscanf(setting, "%255[^:]:%ld:%d", made.name, &made.occurrence, &made.code) == 3) {
            made.active = true;
        }
        return made;
    }();
    return p;
}

write_function real_write() {
    static write_function real = [] {
        void* found = dlsym(RTLD_NEXT, "write");
        write_function f = nullptr;
        std::memcpy(&f, &found, sizeof f);
        return f;
    }();
    return real;
}

// Whether the descriptor is open on a file of the planned name.
bool on_planned_file(int fd, const Plan& p) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : path, p.name) == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    Plan& p = plan();
    if (p.active && on_planned_file(fd, p) && ++p.seen == p.occurrence) {
        errno = p.code;
        return -1;
    }
    return real_write()(fd, data, size);
}
