// Test support, loaded with LD_PRELOAD into the karvex program: the system's
// write(2) on the file named in KARVEX_FAIL_WRITE ("NAME:N:CODE") fails with
// errno CODE at its N-th call on that file, as a full disk makes it fail;
// and fstat(2) so, as KARVEX_FAIL_FSTAT says, as a failing disk or file
// system makes a status query fail. Every other call goes through.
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

Plan read_plan(const char* variable) {
    Plan made;
    const char* setting = std::getenv(variable);
    if (setting != nullptr &&
        std::sscanf(setting, "%255[^:]:%ld:%d", made.name, &made.occurrence, &made.code) == 3) {
        made.active = true;
    }
    return made;
}

Plan& fstat_plan() {
    static Plan p = read_plan("KARVEX_FAIL_FSTAT");
    return p;
}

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

// The status queries, under both of the names the C library gives them;
// the status itself is only handed on, so its layout is not needed here.
using fstat_function = int (*)(int, void*);

fstat_function real_fstat(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    fstat_function f = nullptr;
    std::memcpy(&f, &found, sizeof f);
    return f;
}

int planned_fstat(const char* name, int fd, void* st) {
    Plan& p = fstat_plan();
    if (p.active && on_planned_file(fd, p) && ++p.seen == p.occurrence) {
        errno = p.code;
        return -1;
    }
    static fstat_function plain = real_fstat("fstat");
    static fstat_function large = real_fstat("fstat64");
    return (name[5] == '6' ? large : plain)(fd, st);
}

extern "C" int fstat(int fd, void* st) { return planned_fstat("fstat", fd, st); }
extern "C" int fstat64(int fd, void* st) { return planned_fstat("fstat64", fd, st); }
