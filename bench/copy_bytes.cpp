// The baseline of a whole run: reads a file to its end and writes files of
// given sizes through buffered stdio, in 64 KiB pieces.
//
//   copy_bytes SOURCE NAME=SIZE [NAME=SIZE ...]
//
// Each NAME is created (or replaced) in the current directory and filled with
// SIZE bytes taken from the source, repeated as needed. A NAME written as
// ~NAME stands for a scratch file: it is removed again once every file has
// been written, as the compiler removes its own scratch files.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: copy_bytes SOURCE NAME=SIZE...\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<char> data;
    std::vector<char> chunk(65536);
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0;) {
        data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    std::fclose(in);
    if (data.empty()) data.push_back(' ');

    std::vector<std::string> scratch;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        std::size_t eq = arg.rfind('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "copy_bytes: %s is not NAME=SIZE\n", argv[i]);
            return 2;
        }
        std::string name = arg.substr(0, eq);
        if (!name.empty() && name[0] == '~') {
            name.erase(0, 1);
            scratch.push_back(name);
        }
        unsigned long long left = std::strtoull(arg.c_str() + eq + 1, nullptr, 10);
        std::FILE* out = std::fopen(name.c_str(), "wb");
        if (out == nullptr) {
            std::perror(name.c_str());
            return 1;
        }
        std::size_t at = 0;
        while (left > 0) {
            std::size_t n = data.size() - at;
            if (n > left) n = static_cast<std::size_t>(left);
            if (n > chunk.size()) n = chunk.size();
            if (std::fwrite(data.data() + at, 1, n, out) != n) {
                std::perror(name.c_str());
                return 1;
            }
            left -= n;
            at = (at + n) % data.size();
        }
        if (std::fclose(out) != 0) {
            std::perror(name.c_str());
            return 1;
        }
    }
    for (const std::string& name : scratch) {
        if (std::remove(name.c_str()) != 0) {
            std::perror(name.c_str());
            return 1;
        }
    }
    return 0;
}
