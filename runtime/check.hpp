// The check of a library (the runtime opens only a sound one; karvex-lib
// check lists every defect): everything a reader of the library relies on, read by
// record number, with one defect per fault found.
#pragma once

#include <string>
#include <vector>

#include "runtime/library_file.hpp"

namespace karvex::runtime {

enum class DefectPlace { library, directory };

struct Defect {
    DefectPlace place = DefectPlace::library;
    long number = 0;     // the library record, or the line of the directory copy
    std::string text;
};

// Checks the framing and end marker of every record, the control record and
// the areas it lays out, every header record and the body records it points
// to (counts, continuation flags, codes that refer to the equation's own
// lists, RPN lists that are well formed), and, when `directory` is the
// directory copy, that its lines are records 1 to last_header_record. An
// empty list means a sound library. Records are read one equation at a time.
std::vector<Defect> check_library(const Library& library, ByteSource* directory);

// The directory copy as a check meets it.
struct DirectoryCopy {
    bool checked = false;           // false: the library is checked alone
    ByteSource* bytes = nullptr;    // nullptr when it could not be opened
    std::string cannot_open;        // then why
};

// The same, where a directory copy that is checked and cannot be opened is
// a defect too (of the directory copy, line 0), after all others.
std::vector<Defect> check_library(const Library& library, const DirectoryCopy& directory);

}  // namespace karvex::runtime
