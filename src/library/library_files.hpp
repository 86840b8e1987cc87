// The library's files as the library writer works on them: the library
// KARVEXQN.RPN, its directory copy KARVEXQN.CTX, the scratch files TMP$FIL
// and TMP$EQN and the diagnostic log, all through the file layer. A failed
// write or read is reported as a file error ("writing" or "reading" and the
// file's name) and answered with Flow::run_stop, so a half-written library is
// never kept. A read hands the file's written records to the system first: a
// refusal there is a failed write. Records and lines are read into storage
// kept for the run.
#pragma once

#include <string>
#include <string_view>

#include "io/file_layer.hpp"
#include "io/flow.hpp"
#include "io/messages.hpp"
#include "io/units.hpp"
#include "library/records.hpp"

namespace karvex {

class LibraryFiles {
public:
    LibraryFiles(FileLayer& files, Units& units, Messages& messages)
        : files_(files), units_(units), messages_(messages) {}

    // The reporting routines, for the writer's own note and error.
    Messages& messages() { return messages_; }

    // One body record line to the end of TMP$FIL.
    Flow write_body_line(std::string_view line);
    // Header record n to its destination: the library or TMP$EQN.
    Flow write_header(Destination destination, long n, std::string_view record);
    // Record n of the library.
    Flow write_library_record(long n, std::string_view record);
    // A line of TMP$FIL as record n of the library: its columns, then the end
    // marker.
    Flow write_body_record(long n, std::string_view line);
    // Record n of the library, and of TMP$EQN, as the file layer holds it
    // (good until the next operation on that file).
    Flow read_library_record(long n, std::string_view& record);
    Flow read_scratch_header(long n, std::string_view& record);
    // TMP$FIL ends after the last line written and is read again from its
    // first line.
    Flow rewind_body_lines();
    // The next line of TMP$FIL, as the file layer holds it (good until the
    // next operation on TMP$FIL); `ended` is set instead at its end.
    Flow read_body_line(std::string_view& line, bool& ended);
    // One line to the directory copy.
    Flow write_directory_line(std::string_view line);

    // The diagnostic log: whether it is on, and a line to it when it is.
    bool diag_enabled() const { return units_.diag_enabled; }
    void diag_line(std::string_view line) { messages_.diag_line(line); }

    // The unit numbers the diagnostic lines show.
    int unit_of(Destination destination) const { return destination == Destination::library ? units_.LUD : units_.LUE; }
    int library_unit() const { return units_.LUD; }
    int header_scratch_unit() const { return units_.LUE; }
    int body_scratch_unit() const { return units_.LUT; }

private:
    // Code 0 is success; any other is reported as the failure of `verb` on
    // the file of `unit`.
    Flow reported(int& unit, const char* name, std::string_view verb, int code);
    // Record n of the file of `unit` into `record`.
    Flow read_record(int& unit, const char* name, long n, std::string_view& record);

    FileLayer& files_;
    Units& units_;
    Messages& messages_;
};

}  // namespace karvex
