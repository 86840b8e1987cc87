// Test support: the system's own calls, counted by kind, with the removal
// of one name refused as the system would refuse it.
#pragma once

#include <cerrno>
#include <map>
#include <string>

#include "io/system_calls.hpp"

namespace karvex::test {

class CountingCalls : public SystemCalls {
public:
    std::map<std::string, int> counts;  // "open", "seek", "truncate", ... : how many were made
    std::string refused_removal;         // a name whose removal fails with `removal_code`
    int removal_code = EACCES;

    bool exists(const std::string& name) override { return system_.exists(name); }
    bool is_link(const std::string& name) override { return system_.is_link(name); }
    int open(const std::string& name, OpenStatus status, Access access, int& fd, long long& size) override {
        ++counts["open"];
        return system_.open(name, status, access, fd, size);
    }
    int read(int fd, char* into, std::size_t size, std::size_t& got) override {
        ++counts["read"];
        return system_.read(fd, into, size, got);
    }
    int write(int fd, const char* from, std::size_t size) override {
        ++counts["write"];
        return system_.write(fd, from, size);
    }
    int seek(int fd, long long at) override {
        ++counts["seek"];
        return system_.seek(fd, at);
    }
    int truncate(int fd, long long length) override {
        ++counts["truncate"];
        return system_.truncate(fd, length);
    }
    int close(int fd) override {
        ++counts["close"];
        return system_.close(fd);
    }
    int remove(const std::string& name) override {
        ++counts["remove"];
        return name == refused_removal ? removal_code : system_.remove(name);
    }
    int rename(const std::string& from, const std::string& to) override {
        ++counts["rename"];
        return system_.rename(from, to);
    }

private:
    SystemCalls& system_ = system_calls();
};

}  // namespace karvex::test
