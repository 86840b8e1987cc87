// The C interface of the runtime (include/karvex/karvex.h) over the
// runtime's reader, check and evaluator. No exception leaves a function of
// it: each body runs under `guarded`, which turns one into a status.
#include "karvex/karvex.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "expr/token_codes.hpp"
#include "runtime/check.hpp"
#include "runtime/codes.hpp"
#include "runtime/evaluate.hpp"
#include "runtime/library_file.hpp"
#include "runtime/number_text.hpp"
#include "text/fixed.hpp"

using namespace karvex;
using namespace karvex::runtime;

// The handle behind the C interface. `library` reads through `source`, and `source` lies over
// `bytes`, so the members must stay in this order: they are destroyed from the last to the first,
// and nothing outlives what it reads. `bytes` must not change once `source` is made.
struct karvex_library {
    std::string bytes;                 // records 1 to record_count with their line ends
    std::unique_ptr<MemoryBytes> source;
    std::unique_ptr<Library> library;
    // The equations in library order, each as its class letter times 65536
    // plus its number: 4 bytes an equation.
    std::vector<std::uint32_t> order;
};

namespace {

// `present` and `numeric` are separate because a limit can have a text that gives no number;
// `value` is then 0.0 and must not be taken for a limit.
struct LimitData {
    bool present = false;
    bool numeric = false;
    double value = 0.0;
    std::string text;
    char flag = 'N';
};

}  // namespace

// One equation with its texts held as strings of its own, since the accessors return pointers into
// them. Those pointers last until karvex_equation_close, so the strings and vectors must not be
// changed after `make_equation` has filled them.
struct karvex_equation {
    Program program;
    char equation_class = 'D';
    long number = 0;
    std::string id;
    std::string name;
    char unit = 'I';
    LimitData minimum;
    LimitData maximum;
    Limits limits;
    long header_record = 0;
    long first_body_record = 0;
    int body_record_count = 0;
    std::vector<std::string> symbols;
    std::vector<std::string> constants;
    // Runs parallel to `constants`: the same index gives the text and its code.
    std::vector<int> constant_codes;
    std::vector<std::string> inputs;
};

namespace {

// Gives back the status it is passed, so a caller can fill the error and return in one statement.
// A null `error` is allowed and loses only the details. Places that do not apply stay 0.
karvex_status fail(karvex_error* error, karvex_status status, const std::string& message, long record = 0,
                   long line = 0, int position = 0, int code = 0) {
    if (error != nullptr) {
        error->status = status;
        error->record = record;
        error->directory_line = line;
        error->rpn_position = position;
        error->code = code;
        // A message too long for the buffer is cut so that the closing zero still fits: a buffer
        // of 256 bytes would take 255 of text.
        const std::size_t n = std::min(message.size(), sizeof error->message - 1);
        std::memcpy(error->message, message.data(), n);
        error->message[n] = '\0';
    }
    return status;
}

// The error cleared: no status, no places, an empty message (the rest of
// its buffer is not written, so that a success costs no more than this).
karvex_status succeed(karvex_error* error) {
    if (error != nullptr) {
        error->status = KARVEX_OK;
        error->record = error->directory_line = 0;
        error->rpn_position = error->code = 0;
        error->message[0] = '\0';
    }
    return KARVEX_OK;
}

// Runs `body`; an exception becomes a status.
template <class Body>
karvex_status guarded(karvex_error* error, Body body) {
    // std::bad_alloc has to come before std::exception, its base class, or running out of memory
    // would be reported as a file error.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return fail(error, KARVEX_ERROR_MEMORY, "out of memory");
    } catch (const std::exception& e) {
        return fail(error, KARVEX_ERROR_FILE, e.what());
    } catch (...) {
        return fail(error, KARVEX_ERROR_FILE, "an unexpected failure");
    }
}

// The most bytes a library can take: its most records with "\r\n".
std::uint64_t most_library_bytes() {
    // Both factors are widened before the product, so it is not worked out in a narrower type. The
    // 2 is for the line end.
    return static_cast<std::uint64_t>(most_library_records()) * static_cast<std::uint64_t>(records::record_width + 2);
}

karvex_error defect_error(const Defect& d) {
    karvex_error e{};
    if (d.place == DefectPlace::library) {
        fail(&e, KARVEX_ERROR_DAMAGED, "record " + std::to_string(d.number) + ": " + d.text, d.number);
    } else if (d.number == 0) {
        fail(&e, KARVEX_ERROR_DIRECTORY_MISSING, "directory copy: " + d.text);
    } else {
        fail(&e, KARVEX_ERROR_DIRECTORY, "directory copy line " + std::to_string(d.number) + ": " + d.text, 0,
             d.number);
    }
    return e;
}

// The bytes of a library whole, read where the file is no larger than a
// library can be.
struct Source {
    bool whole = false;                   // the file's bytes are `bytes`
    std::string bytes;
    // When `whole` is set this reads from `bytes`, so it must not be used after `bytes` has been
    // moved away.
    std::unique_ptr<ByteSource> reader;   // over `bytes`, or over the file when it is larger
};

// Returning KARVEX_OK does not mean that the bytes are in memory: the caller must look at `whole`.
// The size limit keeps a huge file from being loaded just to be refused.
karvex_status read_library_file(const std::string& path, Source& out, karvex_error* error) {
    std::string why;
    std::unique_ptr<FileBytes> file = FileBytes::open(path, &why);
    if (file == nullptr) return fail(error, KARVEX_ERROR_FILE, "cannot read " + path + ": " + why);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A size that cannot be found is treated like one too large: the open file becomes the reader
    // and nothing is loaded.
    if (ec || size > most_library_bytes()) {
        out.reader = std::move(file);
        return KARVEX_OK;
    }
    out.bytes.resize(static_cast<std::size_t>(size));
    const std::size_t got = file->read_at(0, out.bytes.data(), out.bytes.size());
    // A short read is an error, since the rest of the resized string would be zeros that were
    // never in the file.
    if (got != out.bytes.size()) return fail(error, KARVEX_ERROR_FILE, "cannot read " + path + ": " + file->failure());
    out.reader = std::make_unique<MemoryBytes>(out.bytes);
    out.whole = true;
    return KARVEX_OK;
}

// Verifies the library; every defect to `report` when given, else the first
// as the status.
karvex_status verify(const Library& library, const DirectoryCopy& directory, karvex_defect_function report,
                     void* context, karvex_error* error) {
    // On success `error` is left untouched, so an opening function still has to call `succeed`.
    const std::vector<Defect> defects = check_library(library, directory);
    if (defects.empty()) return KARVEX_OK;
    if (report != nullptr) {
        for (const Defect& d : defects) {
            const karvex_error e = defect_error(d);
            // A non-zero answer from the caller's function ends the reports, but the status below
            // is still that of the first defect.
            if (report(context, &e) != 0) break;
        }
    }
    // Built even when `error` is null, because the returned status comes from it.
    const karvex_error first = defect_error(defects.front());
    if (error != nullptr) *error = first;
    return first.status;
}

// The letter goes above the low 16 bits: D 1000 is 68 * 65536 + 1000 = 4457448. Equation numbers
// end at 9999, so they cannot run into the letter.
std::uint32_t ordered(const EquationId& id) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(id.equation_class)) << 16 |
           static_cast<std::uint32_t>(id.number);
}
// The reverse of `ordered`: 4457448 gives 68, the letter D, from the high bits and 1000 from the
// low 16.
EquationId from_order(std::uint32_t entry) {
    return EquationId{static_cast<char>(entry >> 16), static_cast<long>(entry & 0xffff)};
}

// Opens the library of `bytes`, which the handle takes: they are framed and
// checked where they will stay (a sound library's bytes are its records and
// nothing else), and the handle is given out only when they are sound.
karvex_status open_bytes(std::string bytes, const DirectoryCopy& directory, karvex_library** out,
                         karvex_error* error) {
    auto lib = std::make_unique<karvex_library>();
    // The bytes must reach their final place before `source` is made over them; moving the string
    // afterwards could leave it reading from the old place.
    lib->bytes = std::move(bytes);
    lib->source = std::make_unique<MemoryBytes>(lib->bytes);
    lib->library = std::make_unique<Library>(*lib->source);
    // On a defect the unique_ptr frees the half-made handle, and `*out` keeps the null the callers
    // have put there.
    if (const karvex_status s = verify(*lib->library, directory, nullptr, nullptr, error); s != KARVEX_OK) return s;
    // In a sound library every record of the header area that is not a
    // not-used record is an equation's header record.
    const records::LibraryLayout& layout = *lib->library->layout();
    std::string scratch;
    // This order is what callers see as the index: the D equations by rising number, then the L
    // equations.
    for (const char c : {'D', 'L'}) {
        const long highest = c == 'D' ? layout.highest_d : layout.highest_l;
        for (long n = records::first_equation_number; n <= highest; ++n) {
            const long r = records::header_record_of(layout, c, n);
            if (!records::is_not_used_record(lib->library->record_view(r, scratch)))
                lib->order.push_back(ordered(EquationId{c, n}));
        }
    }
    // The list does not grow after this, so the spare room can be given back for the life of the
    // handle.
    lib->order.shrink_to_fit();
    *out = lib.release();
    // The handle now belongs to the caller, who frees it with karvex_library_close.
    return succeed(error);
}

// The directory copy beside `path`, unless the flags say none; as the check
// meets it, required or read when it is there.
struct Directory {
    // Owns what `copy.bytes` points to. The reader is on the heap, so the pointer stays good when
    // the struct is returned or moved, but `copy` must not be used after the Directory is gone.
    std::unique_ptr<FileBytes> file;
    DirectoryCopy copy;
};
Directory directory_for(const std::string& path, unsigned flags) {
    Directory d;
    // KARVEX_OPEN_NO_DIRECTORY wins over KARVEX_OPEN_REQUIRE_DIRECTORY: the function returns
    // before it looks at the second flag.
    if ((flags & KARVEX_OPEN_NO_DIRECTORY) != 0) return d;
    // When the file cannot be opened, `file` is null, `copy.bytes` becomes null with it, and the
    // reason goes to `cannot_open`.
    d.file = FileBytes::open(directory_beside(path), &d.copy.cannot_open);
    d.copy.bytes = d.file.get();
    d.copy.checked = (flags & KARVEX_OPEN_REQUIRE_DIRECTORY) != 0;
    return d;
}

// The text and the number come separately, so a limit can be present without being numeric. An
// absent one gets an empty text and 0.0, and only the two flags tell these from real contents.
LimitData limit_of(const std::optional<std::string>& text, const std::optional<double>& value, char flag) {
    LimitData l;
    l.present = text.has_value();
    l.flag = flag;
    l.text = text.value_or(std::string());
    l.numeric = value.has_value();
    l.value = value.value_or(0.0);
    return l;
}

// A list that is not well formed does not fail here: `prepare` records the reason, the handle is
// still made, and evaluating it gives the error. `*out` is written last, so an exception on the
// way leaves it null and frees the equation.
karvex_status make_equation(const Entry& e, karvex_equation** out, karvex_error* error) {
    auto q = std::make_unique<karvex_equation>();
    q->program = prepare(e.body);
    q->equation_class = e.id.equation_class;
    q->number = e.id.number;
    q->id = e.id.text();
    const HeaderFields& f = e.header.fields;
    q->name = trim_right(f.name);
    q->unit = f.unit_flag;
    // Must come before the two limits below, which take their numbers from it.
    q->limits = limits_of(e.header);
    q->minimum = limit_of(minimum_of(e.header), q->limits.minimum, f.min_flag);
    q->maximum = limit_of(maximum_of(e.header), q->limits.maximum, f.max_flag);
    q->header_record = e.header_record;
    q->first_body_record = e.first_body_record;
    q->body_record_count = e.header.body_record_count;
    // Codes number the symbols from 1, while the vector, and so the C interface, counts from 0.
    for (int i = 1; i <= e.body.symbol_count; ++i) q->symbols.push_back(operand_text(symbol_code_base + i, e.body));
    for (int i = 1; i <= e.body.constant_count; ++i) {
        const std::string text = operand_text(constant_code(false, i), e.body);
        // The kind of a constant is told by its text: "2.5" has a point and gets a decimal code,
        // "2" gets an integer code with the same number.
        q->constant_codes.push_back(constant_code(text.find('.') != std::string::npos, i));
        q->constants.push_back(text);
    }
    q->inputs = input_names(q->program);
    *out = q.release();
    return succeed(error);
}

// Every lookup of the C interface ends here, so the same state gives the same status whichever way
// the equation was asked for. No entry and a missing entry are one case to the caller; a state
// other than the three named is reported as damage with the entry's own reason.
karvex_status find_id(const karvex_library* lib, const EquationId& id, karvex_equation** out, karvex_error* error) {
    const std::optional<Entry> e = lib->library->find(id);
    if (!e || e->state == EntryState::missing)
        return fail(error, KARVEX_ERROR_NOT_FOUND, "no equation " + id.text() + " in the library");
    if (e->state == EntryState::not_used)
        return fail(error, KARVEX_ERROR_NOT_USED, id.text() + " is a not-used record", e->header_record);
    if (e->state != EntryState::equation)
        return fail(error, KARVEX_ERROR_DAMAGED, id.text() + ": " + e->fault, e->header_record);
    return make_equation(*e, out, error);
}

// The result borrows `l.text`, so `l` must be the member inside the equation and not a temporary.
karvex_limit c_limit(const LimitData& l) {
    return karvex_limit{l.present ? 1 : 0, l.numeric ? 1 : 0, l.value, l.text.c_str(), l.flag};
}

// Its text is a literal, so the pointer stays good although there is no equation behind it.
karvex_limit no_limit() { return karvex_limit{0, 0, 0.0, "", 'N'}; }

// `evaluate_values` stores what `range_of` returns straight in the result, with no translation, so
// the public values have to match.
static_assert(KARVEX_BELOW_MINIMUM == -1 && KARVEX_ABOVE_MAXIMUM == 1 && KARVEX_WITHIN_RANGE == 0,
              "the flags are range_of's values");

// There is no default case, so a compiler that checks switches over enums can point out a new
// Fault without a status.
karvex_status status_of(Fault f) {
    switch (f) {
        case Fault::none: return KARVEX_OK;
        case Fault::malformed: return KARVEX_ERROR_MALFORMED_CODES;
        case Fault::fluid_prefix: return KARVEX_ERROR_FLUID_PREFIX;
        case Fault::fluid_function: return KARVEX_ERROR_FLUID_FUNCTION;
        case Fault::bad_value: return KARVEX_ERROR_BAD_VALUE;
        case Fault::division_by_zero: return KARVEX_ERROR_DIVISION_BY_ZERO;
        case Fault::log_domain: return KARVEX_ERROR_LOG_DOMAIN;
        case Fault::sqrt_domain: return KARVEX_ERROR_SQRT_DOMAIN;
        case Fault::power_domain: return KARVEX_ERROR_POWER_DOMAIN;
        case Fault::not_finite: return KARVEX_ERROR_NOT_FINITE;
    }
    // Reached only by a value outside the enum.
    return KARVEX_ERROR_MALFORMED_CODES;
}

// `result` is written only on success; after a fault it keeps what the caller had in it.
karvex_status evaluate_values(const karvex_equation* q, const double* values, karvex_fluid_function fluid,
                              void* context, karvex_result* result, karvex_error* error) {
    const Outcome o = run(q->program, values, fluid, context);
    if (o.fault != Fault::none) {
        // For bad_value the position counts inputs. It is reported as 0 so that input 2 is not
        // taken for RPN position 2; the message names the input.
        const bool at_code = o.fault != Fault::bad_value;
        return fail(error, status_of(o.fault), fault_text(q->program, o), 0, 0, at_code ? o.position : 0,
                    at_code ? o.code : 0);
    }
    result->value = o.value;
    // A value outside the limits is still a success: the caller learns of it from `range` and not
    // from the status.
    result->range = range_of(q->limits, o.value);
    return succeed(error);
}

// Ignores case, so "calc" finds CALC. The lengths are compared first, which keeps the loop inside
// both texts.
bool same_name(const char* a, const std::string& b) {
    const std::size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
        // std::toupper is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the casts.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace

extern "C" {

// Two macros are needed because # takes its argument unexpanded. Passing through the second one
// expands the version macros first, so 1, 2 and 3 become "1" "." "2" "." "3", which the compiler
// joins into "1.2.3".
#define KARVEX_TEXT_OF(x) #x
#define KARVEX_VERSION_TEXT(major, minor, patch) KARVEX_TEXT_OF(major) "." KARVEX_TEXT_OF(minor) "." KARVEX_TEXT_OF(patch)

const char* karvex_version(void) {
    return KARVEX_VERSION_TEXT(KARVEX_VERSION_MAJOR, KARVEX_VERSION_MINOR, KARVEX_VERSION_PATCH);
}

// Gives a fixed text for the kind of failure; the details of one failure are in the message of
// karvex_error. The texts are literals, so the caller must not free them.
const char* karvex_status_text(karvex_status status) {
    switch (status) {
        case KARVEX_OK: return "ok";
        case KARVEX_ERROR_ARGUMENT: return "invalid argument";
        case KARVEX_ERROR_MEMORY: return "out of memory";
        case KARVEX_ERROR_FILE: return "the library file cannot be read";
        case KARVEX_ERROR_DAMAGED: return "the library is damaged";
        case KARVEX_ERROR_DIRECTORY: return "the directory copy differs from the library";
        case KARVEX_ERROR_DIRECTORY_MISSING: return "the directory copy is missing";
        case KARVEX_ERROR_NOT_FOUND: return "no such equation";
        case KARVEX_ERROR_NOT_USED: return "a not-used equation number";
        case KARVEX_ERROR_VALUE_COUNT: return "not one value for each input";
        case KARVEX_ERROR_UNKNOWN_NAME: return "a name the equation does not take";
        case KARVEX_ERROR_MISSING_VALUE: return "an input without a value";
        case KARVEX_ERROR_BAD_VALUE: return "a value that is not finite";
        case KARVEX_ERROR_DIVISION_BY_ZERO: return "division by zero";
        case KARVEX_ERROR_LOG_DOMAIN: return "logarithm of a value not above zero";
        case KARVEX_ERROR_SQRT_DOMAIN: return "square root of a negative value";
        case KARVEX_ERROR_POWER_DOMAIN: return "a negative value to a fractional power";
        case KARVEX_ERROR_NOT_FINITE: return "a result that is not finite";
        case KARVEX_ERROR_MALFORMED_CODES: return "a code list that is not well formed";
        case KARVEX_ERROR_FLUID_PREFIX: return "a fluid prefix without a fluid function";
        case KARVEX_ERROR_FLUID_FUNCTION: return "the fluid function refused";
    }
    // A C caller can pass any integer as a status, so one without a case still gets a text.
    return "unknown status";
}

karvex_status karvex_library_open_file(const char* path, unsigned flags, karvex_library** library,
                                       karvex_error* error) {
    // Cleared before any check, so that after every failure the caller holds null and can pass it
    // to karvex_library_close without harm.
    if (library != nullptr) *library = nullptr;
    if (path == nullptr || library == nullptr) return fail(error, KARVEX_ERROR_ARGUMENT, "a NULL argument");
    return guarded(error, [&] {
        Source source;
        if (const karvex_status s = read_library_file(path, source, error); s != KARVEX_OK) return s;
        const Directory directory = directory_for(path, flags);
        // Also taken when the file's size could not be found, since nothing was loaded then
        // either.
        if (!source.whole) {
            // Larger than any library: the check says where it goes wrong.
            const Library larger(*source.reader);
            if (const karvex_status s = verify(larger, directory.copy, nullptr, nullptr, error); s != KARVEX_OK)
                return s;
            // Even when the check finds no defect the file is refused, as a handle is made only
            // from bytes held in memory.
            return fail(error, KARVEX_ERROR_DAMAGED, "the file is larger than any library");
        }
        // `source.reader` lies over the bytes moved here and is not used again.
        return open_bytes(std::move(source.bytes), directory.copy, library, error);
    });
}

karvex_status karvex_library_open_memory(const void* bytes, size_t size, const void* directory,
                                         size_t directory_size, unsigned flags, karvex_library** library,
                                         karvex_error* error) {
    if (library != nullptr) *library = nullptr;
    // A null pointer with size 0 counts as an empty library and goes on to the check, which
    // decides about it.
    if ((bytes == nullptr && size != 0) || library == nullptr)
        return fail(error, KARVEX_ERROR_ARGUMENT, "a NULL argument");
    return guarded(error, [&] {
        // The handle keeps this copy, so the caller may free or change its buffer once the call
        // returns.
        std::string copy_of_bytes(static_cast<const char*>(bytes), size);
        const bool has_directory = directory != nullptr && (flags & KARVEX_OPEN_NO_DIRECTORY) == 0;
        // The directory is not copied, as it is needed only for the check within this call. A
        // pointer that is not null with size 0 counts as a directory that is there but empty.
        MemoryBytes bytes_of_copy(has_directory ? std::string_view(static_cast<const char*>(directory), directory_size)
                                                : std::string_view());
        DirectoryCopy copy;
        copy.checked = (flags & KARVEX_OPEN_REQUIRE_DIRECTORY) != 0;
        copy.bytes = has_directory ? &bytes_of_copy : nullptr;
        // Takes the place of the reason that opening a file would have given.
        copy.cannot_open = "none given";
        return open_bytes(std::move(copy_of_bytes), copy, library, error);
    });
}

// Deleting null does nothing, so a handle left null by a failed open may be closed.
void karvex_library_close(karvex_library* library) { delete library; }

// The layout can be read without a test because `open_bytes` gives out a handle only after the
// check has passed. A null handle gives 0, as in the two functions below.
long karvex_library_highest_d(const karvex_library* l) { return l ? l->library->layout()->highest_d : 0; }
long karvex_library_highest_l(const karvex_library* l) { return l ? l->library->layout()->highest_l : 0; }
long karvex_library_record_count(const karvex_library* l) { return l ? l->library->record_count() : 0; }

// Reports each defect until `report` returns non-zero, while opening a library gives just the
// first. The return value is the status of the first defect, or KARVEX_OK.
karvex_status karvex_check_file(const char* path, unsigned flags, karvex_defect_function report, void* context) {
    if (path == nullptr) return KARVEX_ERROR_ARGUMENT;
    // The function has no error parameter, so this one collects the details for `report`.
    karvex_error error{};
    return guarded(&error, [&] {
        Source source;
        if (const karvex_status s = read_library_file(path, source, &error); s != KARVEX_OK) {
            // A file that cannot be read reaches the caller's function as well, as a single error;
            // its answer is not needed, since nothing follows.
            if (report != nullptr) report(context, &error);
            return s;
        }
        const Directory directory = directory_for(path, flags);
        // Works over either kind of reader, so a file larger than any library needs no separate
        // path here.
        const Library library(*source.reader);
        return verify(library, directory.copy, report, context, &error);
    });
}

// Not-used numbers are left out of `order`, so this can be less than the highest numbers suggest.
size_t karvex_library_equation_count(const karvex_library* l) { return l ? l->order.size() : 0; }

karvex_status karvex_library_equation_at(const karvex_library* l, size_t index, karvex_equation** equation,
                                         karvex_error* error) {
    if (equation != nullptr) *equation = nullptr;
    if (l == nullptr || equation == nullptr) return fail(error, KARVEX_ERROR_ARGUMENT, "a NULL argument");
    // The index is unsigned, so a negative number from the caller arrives as a huge one and is
    // refused here too.
    if (index >= l->order.size())
        return fail(error, KARVEX_ERROR_NOT_FOUND,
                    "no equation at index " + std::to_string(index) + ": the library has " +
                        std::to_string(l->order.size()) + " equations");
    // Only the class and number are kept for each equation; the entry is read and prepared anew at
    // each call, and the caller closes each result.
    return guarded(error, [&] { return find_id(l, from_order(l->order[index]), equation, error); });
}

karvex_status karvex_library_find(const karvex_library* l, char equation_class, long number,
                                  karvex_equation** equation, karvex_error* error) {
    if (equation != nullptr) *equation = nullptr;
    if (l == nullptr || equation == nullptr) return fail(error, KARVEX_ERROR_ARGUMENT, "a NULL argument");
    // Small letters are accepted: 'd' is looked up as 'D'.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(equation_class)));
    // A class or number that cannot exist counts as not found and not as a bad argument, so
    // callers have one status to handle for it.
    if ((c != 'D' && c != 'L') || number < records::first_equation_number || number > records::last_equation_number)
        return fail(error, KARVEX_ERROR_NOT_FOUND, "no equation class and number: D or L, 1000 to 9999");
    return guarded(error, [&] { return find_id(l, EquationId{c, number}, equation, error); });
}

karvex_status karvex_library_find_text(const karvex_library* l, const char* text, karvex_equation** equation,
                                       karvex_error* error) {
    if (equation != nullptr) *equation = nullptr;
    if (l == nullptr || text == nullptr || equation == nullptr)
        return fail(error, KARVEX_ERROR_ARGUMENT, "a NULL argument");
    return guarded(error, [&] {
        const std::optional<EquationId> id = parse_equation_id(text);
        // A text that cannot be read as an equation gives the same status as one that names no
        // equation; only the message tells them apart.
        if (!id) return fail(error, KARVEX_ERROR_NOT_FOUND, "not an equation: \"" + std::string(text) + "\"");
        return find_id(l, *id, equation, error);
    });
}

void karvex_equation_close(karvex_equation* equation) { delete equation; }

// The accessors accept a null handle and answer with 0, a zero character or an empty text, so they
// never report an error.
char karvex_equation_class(const karvex_equation* q) { return q ? q->equation_class : '\0'; }
long karvex_equation_number(const karvex_equation* q) { return q ? q->number : 0; }
const char* karvex_equation_id(const karvex_equation* q) { return q ? q->id.c_str() : ""; }
const char* karvex_equation_name(const karvex_equation* q) { return q ? q->name.c_str() : ""; }
// Only the flag 'M' means metric; any other flag, and a null handle, gives I-P units. The text
// below follows the same rule.
karvex_units karvex_equation_units(const karvex_equation* q) {
    return q && q->unit == 'M' ? KARVEX_UNITS_METRIC : KARVEX_UNITS_IP;
}
const char* karvex_equation_units_text(const karvex_equation* q) { return q && q->unit == 'M' ? "METRIC" : "I-P"; }
// The limit's text points into the equation: never into a copy of it.
karvex_limit karvex_equation_minimum(const karvex_equation* q) { return q ? c_limit(q->minimum) : no_limit(); }
karvex_limit karvex_equation_maximum(const karvex_equation* q) { return q ? c_limit(q->maximum) : no_limit(); }
long karvex_equation_header_record(const karvex_equation* q) { return q ? q->header_record : 0; }
long karvex_equation_first_body_record(const karvex_equation* q) { return q ? q->first_body_record : 0; }
int karvex_equation_body_record_count(const karvex_equation* q) { return q ? q->body_record_count : 0; }

int karvex_equation_symbol_count(const karvex_equation* q) { return q ? static_cast<int>(q->symbols.size()) : 0; }
// Counts from 0. An index out of range gives an empty text and not null, so the result can be
// printed as it is.
const char* karvex_equation_symbol(const karvex_equation* q, int i) {
    return q && i >= 0 && i < static_cast<int>(q->symbols.size()) ? q->symbols[static_cast<std::size_t>(i)].c_str() : "";
}
int karvex_equation_constant_count(const karvex_equation* q) {
    return q ? static_cast<int>(q->constants.size()) : 0;
}
const char* karvex_equation_constant_text(const karvex_equation* q, int i) {
    return q && i >= 0 && i < static_cast<int>(q->constants.size()) ? q->constants[static_cast<std::size_t>(i)].c_str()
                                                                     : "";
}
// `prepare` stores constant number i + 1 at place i, so the index is the same as for its text.
double karvex_equation_constant_value(const karvex_equation* q, int i) {
    return q && i >= 0 && i < static_cast<int>(q->constants.size()) ? q->program.constants[static_cast<std::size_t>(i)]
                                                                     : 0.0;
}
// The code carries the kind of the constant, so it tells "2" from "2.0" although their values are
// equal.
int karvex_equation_constant_code(const karvex_equation* q, int i) {
    return q && i >= 0 && i < static_cast<int>(q->constants.size()) ? q->constant_codes[static_cast<std::size_t>(i)]
                                                                     : 0;
}
int karvex_equation_code_count(const karvex_equation* q) { return q ? q->program.body.rpn_count : 0; }
// Points into the equation, with the length from karvex_equation_code_count; it must not be used
// after the equation is closed.
const int* karvex_equation_codes(const karvex_equation* q) { return q ? q->program.body.rpn_list.data() : nullptr; }
int karvex_equation_input_count(const karvex_equation* q) { return q ? q->program.input_count : 0; }
// Index i is the place that karvex_evaluate expects in `values`: the symbols in list order, then
// CALC if it is used.
const char* karvex_equation_input(const karvex_equation* q, int i) {
    return q && i >= 0 && i < static_cast<int>(q->inputs.size()) ? q->inputs[static_cast<std::size_t>(i)].c_str() : "";
}
int karvex_equation_has_fluid_prefix(const karvex_equation* q) { return q && q->program.fluid_position != 0; }

const char* karvex_fluid_name(int code) {
    // Fluid codes start at 1 and the table at 0. The test comes first, so no other code is used as
    // an index.
    return is_fluid_code(code) ? fluid_table[static_cast<std::size_t>(code - 1)].data() : "";
}

karvex_status karvex_evaluate(const karvex_equation* q, const double* values, size_t count,
                              karvex_fluid_function fluid, void* context, karvex_result* result, karvex_error* error) {
    // `values` may be null when `count` is 0, as for an equation made of constants alone.
    if (q == nullptr || result == nullptr || (values == nullptr && count != 0))
        return fail(error, KARVEX_ERROR_ARGUMENT, "a NULL argument");
    // `run` reads one value for each input and does not know the length of the array, so the count
    // must match exactly before it is called.
    if (count != static_cast<size_t>(q->program.input_count))
        return fail(error, KARVEX_ERROR_VALUE_COUNT,
                    q->id + " takes " + std::to_string(q->program.input_count) + " values, not " + std::to_string(count));
    return guarded(error, [&] { return evaluate_values(q, values, fluid, context, result, error); });
}

// Puts the named values into input order and then goes the way of karvex_evaluate. Names may come
// in any order and any case, but each input needs a value, even a symbol that the codes never use.
karvex_status karvex_evaluate_named(const karvex_equation* q, const char* const* names, const double* values,
                                    size_t count, karvex_fluid_function fluid, void* context, karvex_result* result,
                                    karvex_error* error) {
    if (q == nullptr || result == nullptr || (count != 0 && (names == nullptr || values == nullptr)))
        return fail(error, KARVEX_ERROR_ARGUMENT, "a NULL argument");
    return guarded(error, [&] {
        double inputs[max_symbols + 1] = {};
        bool given[max_symbols + 1] = {};
        for (size_t k = 0; k < count; ++k) {
            if (names[k] == nullptr) return fail(error, KARVEX_ERROR_ARGUMENT, "a NULL name");
            bool known = false;
            // The loop does not stop at a match, so input names that differ only in case all get
            // the value. When the caller gives a name twice, the later value replaces the earlier
            // one.
            for (std::size_t i = 0; i < q->inputs.size(); ++i) {
                if (!same_name(names[k], q->inputs[i])) continue;
                inputs[i] = values[k];
                given[i] = known = true;
            }
            // An unknown name is refused and not passed over, so a misspelt one is reported itself
            // and does not show up only as a missing value.
            if (!known)
                return fail(error, KARVEX_ERROR_UNKNOWN_NAME, q->id + " has no input " + std::string(names[k]));
        }
        std::string missing;
        // Gathers every input without a value, so the caller can mend them all after one call.
        for (std::size_t i = 0; i < q->inputs.size(); ++i) {
            if (!given[i]) missing += (missing.empty() ? "" : ", ") + q->inputs[i];
        }
        if (!missing.empty()) return fail(error, KARVEX_ERROR_MISSING_VALUE, "no value given for " + missing);
        return evaluate_values(q, inputs, fluid, context, result, error);
    });
}

}  // extern "C"
