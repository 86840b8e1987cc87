// Text from a file (a card, a name or constant of a library) as the tools
// show it in their text output: a control character would act on the
// terminal (an ESC sequence, a carriage return, a line end of its own), so
// each shows as a blank, which keeps every column where it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace karvex::tools {

// The characters from `first` to `last` with each control character
// (0x00 to 0x1f and 0x7f) made a blank.
inline void blank_controls(char* first, char* last) {
    // Without a branch, so that the compiler can do many columns at a time.
    for (char* c = first; c != last; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        const bool control = static_cast<bool>(static_cast<unsigned>(u < 0x20) | static_cast<unsigned>(u == 0x7f));
        *c = control ? ' ' : *c;
    }
}

// The text as a line of text output shows it.
inline std::string shown(std::string_view text) {
    std::string out(text);
    blank_controls(out.data(), out.data() + out.size());
    return out;
}

}  // namespace karvex::tools
