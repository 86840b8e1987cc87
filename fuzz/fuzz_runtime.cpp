// Fuzz target: bytes taken as a compiled library, opened by the runtime
// from memory, and every equation of it that opens evaluated at a few sets
// of values, with and without a fluid function. Beyond what the sanitizers
// see, it checks that an opened library and its equations answer
// consistently: each equation is found again by its text and by class and
// number, its lists are within their capacities, an evaluation either gives
// a finite value or a status with a place inside the code list, and a
// refused open says which record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <karvex/karvex.h>

#include "fuzz_check.hpp"

using karvex::fuzz::require;

namespace {

// Values engineers use, the edges of the arithmetic, and a sign change.
constexpr double value_sets[][3] = {
    {1.5, 2.25, 0.8}, {0.0, 1.0, -1.0}, {-2.0, 1e-300, 1e300}, {1e6, 0.5, 3.0}};

int doubling_fluid(void*, int code, double value, double* result) {
    require(code >= 1 && code <= 5, "the fluid function is given a fluid code", std::to_string(code));
    *result = value * 2;
    return 0;
}

int refusing_fluid(void*, int, double, double* result) {
    *result = 0;
    return 1;
}

void check_equation(const karvex_library* library, const karvex_equation* eq) {
    const std::string id = karvex_equation_id(eq);
    const char cls = karvex_equation_class(eq);
    const long number = karvex_equation_number(eq);
    require((cls == 'D' || cls == 'L') && number >= 1000 && number <= 9999, "an equation's class and number", id);
    require(id == std::string(1, cls) + std::to_string(number), "the equation's text is its class and number", id);
    karvex_equation* again = nullptr;
    require(karvex_library_find_text(library, id.c_str(), &again, nullptr) == KARVEX_OK, "found by its text", id);
    require(karvex_equation_header_record(again) == karvex_equation_header_record(eq), "the same header record", id);
    karvex_equation_close(again);
    require(karvex_library_find(library, cls, number, &again, nullptr) == KARVEX_OK, "found by class and number", id);
    karvex_equation_close(again);

    const int symbols = karvex_equation_symbol_count(eq);
    const int constants = karvex_equation_constant_count(eq);
    const int codes = karvex_equation_code_count(eq);
    const int inputs = karvex_equation_input_count(eq);
    require(symbols >= 0 && symbols <= 9 && constants >= 0 && constants <= 19 && codes >= 0 && codes <= 70,
            "the lists within their capacities", id);
    require(inputs == symbols || inputs == symbols + 1, "the inputs are the symbols and CALC", id);
    for (int i = 0; i < symbols; ++i) require(karvex_equation_symbol(eq, i) != nullptr, "a symbol name", id);
    for (int i = 0; i < constants; ++i) require(karvex_equation_constant_text(eq, i) != nullptr, "a constant", id);
    require(karvex_equation_name(eq) != nullptr && karvex_equation_units_text(eq) != nullptr, "the texts", id);

    double values[10];
    for (const auto& set : value_sets) {
        for (int i = 0; i < inputs; ++i) values[i] = set[i % 3];
        for (karvex_fluid_function fluid : {static_cast<karvex_fluid_function>(nullptr), &doubling_fluid, &refusing_fluid}) {
            karvex_result result{};
            karvex_error error{};
            const karvex_status status =
                karvex_evaluate(eq, values, static_cast<std::size_t>(inputs), fluid, nullptr, &result, &error);
            if (status == KARVEX_OK) {
                require(std::isfinite(result.value), "a value given is finite", id);
                require(result.range >= -1 && result.range <= 1, "the range flag", id);
                continue;
            }
            require(error.status == status, "the error carries the status", id);
            require(std::memchr(error.message, '\0', sizeof error.message) != nullptr && error.message[0] != '\0',
                    "the message is a text", id);
            require(error.rpn_position >= 0 && error.rpn_position <= codes, "the place is inside the code list",
                    id + " position " + std::to_string(error.rpn_position));
            if (status == KARVEX_ERROR_FLUID_PREFIX) require(fluid == nullptr, "a fluid prefix refused only without a function", id);
        }
    }
    // A wrong count of values is refused, never read past.
    karvex_result result{};
    require(karvex_evaluate(eq, values, static_cast<std::size_t>(inputs) + 1, nullptr, nullptr, &result, nullptr) ==
                KARVEX_ERROR_VALUE_COUNT,
            "one value too many is refused", id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    karvex_library* library = nullptr;
    karvex_error error{};
    const karvex_status status = karvex_library_open_memory(data, size, nullptr, 0, KARVEX_OPEN_DEFAULT, &library, &error);
    if (status != KARVEX_OK) {
        require(library == nullptr, "a refused open gives no handle");
        require(error.status == status && error.message[0] != '\0', "a refused open says why");
        if (status == KARVEX_ERROR_DAMAGED) require(error.record >= 1, "a damaged library names the record");
        return 0;
    }
    const std::size_t count = karvex_library_equation_count(library);
    for (std::size_t i = 0; i < count; ++i) {
        karvex_equation* eq = nullptr;
        require(karvex_library_equation_at(library, i, &eq, nullptr) == KARVEX_OK, "every equation in order opens");
        check_equation(library, eq);
        karvex_equation_close(eq);
    }
    karvex_equation* past = nullptr;
    require(karvex_library_equation_at(library, count, &past, nullptr) != KARVEX_OK && past == nullptr,
            "no equation past the last");
    karvex_library_close(library);
    return 0;
}
