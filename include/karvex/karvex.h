/* karvex.h: the KarVex runtime, the C interface of a program that loads a
 * compiled equation library (KARVEXQN.RPN) and evaluates its equations.
 *
 * A library is opened from a path or from bytes in memory; opening reads
 * and verifies every record and refuses a damaged library with a status
 * that names the record and what is wrong. An opened library never changes:
 * any number of threads may look up and evaluate from it at once.
 *
 * Conventions:
 * - Every function that can fail returns a karvex_status; KARVEX_OK is 0.
 *   Where a function takes a karvex_error*, it may be NULL; when given, it is
 *   filled on failure (and cleared on success) with the status, the places
 *   it concerns and a message text.
 * - Handles are opaque. A library is closed with karvex_library_close, an
 *   equation with karvex_equation_close; nothing else the interface gives
 *   out needs freeing. Texts it returns are NUL-terminated, owned by their
 *   handle and valid while it is open. An equation handle holds its own copy
 *   of the equation: it stays valid after its library is closed.
 * - Nothing here throws, and nothing here reads past the bytes it is given.
 *
 * This interface only grows: later versions add functions, statuses and
 * flags, and change none of these.
 */
#ifndef KARVEX_KARVEX_H
#define KARVEX_KARVEX_H

#include <stddef.h>

#if defined(_WIN32) && !defined(KARVEX_STATIC)
#  if defined(KARVEX_BUILDING_RUNTIME)
#    define KARVEX_API __declspec(dllexport)
#  else
#    define KARVEX_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define KARVEX_API __attribute__((visibility("default")))
#else
#  define KARVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define KARVEX_VERSION_MAJOR 1
#define KARVEX_VERSION_MINOR 0
#define KARVEX_VERSION_PATCH 0

/* The version of the runtime linked, as "1.0.0". */
KARVEX_API const char* karvex_version(void);

/* ---- Statuses ---- */

typedef enum karvex_status {
    KARVEX_OK = 0,
    /* Calling errors. */
    KARVEX_ERROR_ARGUMENT = 1,         /* a NULL handle or pointer, a count that does not fit */
    KARVEX_ERROR_MEMORY = 2,           /* memory could not be had */
    /* Opening. */
    KARVEX_ERROR_FILE = 10,            /* the library file cannot be opened or read */
    KARVEX_ERROR_DAMAGED = 11,         /* a record of the library is damaged (error.record says which) */
    KARVEX_ERROR_DIRECTORY = 12,       /* the directory copy differs from the library (error.directory_line) */
    KARVEX_ERROR_DIRECTORY_MISSING = 13, /* KARVEX_OPEN_REQUIRE_DIRECTORY and no directory copy that opens */
    /* Look-up. */
    KARVEX_ERROR_NOT_FOUND = 20,       /* no header record for that class and number, or a bad equation text */
    KARVEX_ERROR_NOT_USED = 21,        /* the number's header record is a not-used record */
    /* Evaluation. */
    KARVEX_ERROR_VALUE_COUNT = 30,     /* values by position: not one value for each input */
    KARVEX_ERROR_UNKNOWN_NAME = 31,    /* values by name: a name the equation does not use */
    KARVEX_ERROR_MISSING_VALUE = 32,   /* values by name: an input without a value */
    KARVEX_ERROR_BAD_VALUE = 33,       /* a value given is not finite */
    KARVEX_ERROR_DIVISION_BY_ZERO = 40,/* a division by zero, or zero to a negative power */
    KARVEX_ERROR_LOG_DOMAIN = 41,      /* ALOG or ALOG10 of a value not above zero */
    KARVEX_ERROR_SQRT_DOMAIN = 42,     /* SQRT of a negative value */
    KARVEX_ERROR_POWER_DOMAIN = 43,    /* a negative value to a fractional power */
    KARVEX_ERROR_NOT_FINITE = 44,      /* a result beyond the range of a double */
    KARVEX_ERROR_MALFORMED_CODES = 45, /* a code list that is not well formed */
    KARVEX_ERROR_FLUID_PREFIX = 46,    /* a fluid prefix and no fluid function given */
    KARVEX_ERROR_FLUID_FUNCTION = 47   /* the fluid function refused, or gave a value that is not finite */
} karvex_status;

/* A short fixed text for each status ("division by zero"); never NULL. */
KARVEX_API const char* karvex_status_text(karvex_status status);

/* What went wrong, with where. Filled by the caller's own struct: nothing
 * to free. Places that do not apply are 0. */
typedef struct karvex_error {
    karvex_status status;
    long record;            /* the library record (from 1) the fault is in */
    long directory_line;    /* the line (from 1) of the directory copy */
    int rpn_position;       /* the place (from 1) in the equation's code list */
    int code;               /* the code at rpn_position */
    char message[320];      /* the whole message, cut to fit, NUL-terminated */
} karvex_error;

/* ---- Opening ---- */

typedef struct karvex_library karvex_library;
typedef struct karvex_equation karvex_equation;

/* Flags of an open. */
#define KARVEX_OPEN_DEFAULT 0u
/* Read no directory copy, even where one is there. */
#define KARVEX_OPEN_NO_DIRECTORY 1u
/* Refuse a library without its directory copy (KARVEX_ERROR_DIRECTORY_MISSING). */
#define KARVEX_OPEN_REQUIRE_DIRECTORY 2u

/* Opens the library at `path`. The directory copy beside it (KARVEXQN.CTX
 * in the same folder) is read when present and must equal the library's
 * control and header records. On success *library is the new handle; on
 * failure it is NULL. */
KARVEX_API karvex_status karvex_library_open_file(const char* path, unsigned flags, karvex_library** library,
                                                  karvex_error* error);

/* Opens a library from `size` bytes at `bytes`, which are copied: the
 * caller's buffer may go away afterwards. `directory` (NULL for none) and
 * `directory_size` are the directory copy's bytes. */
KARVEX_API karvex_status karvex_library_open_memory(const void* bytes, size_t size, const void* directory,
                                                    size_t directory_size, unsigned flags,
                                                    karvex_library** library, karvex_error* error);

/* Closes a library (NULL is allowed). Equation handles taken from it stay
 * valid. */
KARVEX_API void karvex_library_close(karvex_library* library);

/* The control record's numbers: the highest D and L equation numbers (0
 * when the class has none) and the number of records of the library. */
KARVEX_API long karvex_library_highest_d(const karvex_library* library);
KARVEX_API long karvex_library_highest_l(const karvex_library* library);
KARVEX_API long karvex_library_record_count(const karvex_library* library);

/* ---- Checking: every defect, not just the first ---- */

/* Called once for each defect, in the order of records, then of directory
 * lines; a non-zero return stops the check. */
typedef int (*karvex_defect_function)(void* context, const karvex_error* defect);

/* Reads and verifies the library at `path` as karvex_library_open_file
 * does, and reports every defect found to `report` (may be NULL). Returns
 * KARVEX_OK for a sound library, else the status of the first defect. */
KARVEX_API karvex_status karvex_check_file(const char* path, unsigned flags, karvex_defect_function report,
                                           void* context);

/* ---- Equations ---- */

/* The equations of the library, in library order (D numbers, then L
 * numbers, ascending; not-used numbers left out). */
KARVEX_API size_t karvex_library_equation_count(const karvex_library* library);

/* Each of these gives a new equation handle in *equation (NULL on failure),
 * to be closed with karvex_equation_close. */
KARVEX_API karvex_status karvex_library_equation_at(const karvex_library* library, size_t index,
                                                    karvex_equation** equation, karvex_error* error);
/* By class ('D' or 'L', either case) and number (1000 to 9999). */
KARVEX_API karvex_status karvex_library_find(const karvex_library* library, char equation_class, long number,
                                             karvex_equation** equation, karvex_error* error);
/* By its text, as "D1000" or "l1002". */
KARVEX_API karvex_status karvex_library_find_text(const karvex_library* library, const char* text,
                                                  karvex_equation** equation, karvex_error* error);

KARVEX_API void karvex_equation_close(karvex_equation* equation);

/* The header record's fields. */
KARVEX_API char karvex_equation_class(const karvex_equation* equation);        /* 'D' or 'L' */
KARVEX_API long karvex_equation_number(const karvex_equation* equation);       /* 1000 to 9999 */
KARVEX_API const char* karvex_equation_id(const karvex_equation* equation);    /* "D1000" */
KARVEX_API const char* karvex_equation_name(const karvex_equation* equation);  /* without trailing blanks */

typedef enum karvex_units {
    KARVEX_UNITS_METRIC = 'M',
    KARVEX_UNITS_IP = 'I'
} karvex_units;
KARVEX_API karvex_units karvex_equation_units(const karvex_equation* equation);
/* "METRIC" or "I-P". */
KARVEX_API const char* karvex_equation_units_text(const karvex_equation* equation);

/* A minimum or maximum of the header. */
typedef struct karvex_limit {
    int present;       /* the header gives it (its flag is not "N") */
    int numeric;       /* its text is a number, and value holds it */
    double value;
    const char* text;  /* without blanks, "" when not present; owned by the equation */
    char flag;         /* the header record's flag: 'Y' or 'N'; for a maximum also 'S' or ' ' */
} karvex_limit;
KARVEX_API karvex_limit karvex_equation_minimum(const karvex_equation* equation);
KARVEX_API karvex_limit karvex_equation_maximum(const karvex_equation* equation);

/* Where the equation's records are: its header record, and the first of its
 * 3 to 5 body records with their count. */
KARVEX_API long karvex_equation_header_record(const karvex_equation* equation);
KARVEX_API long karvex_equation_first_body_record(const karvex_equation* equation);
KARVEX_API int karvex_equation_body_record_count(const karvex_equation* equation);

/* The symbol names, in the order of the symbol list (symbol code 80 + i + 1). */
KARVEX_API int karvex_equation_symbol_count(const karvex_equation* equation);
KARVEX_API const char* karvex_equation_symbol(const karvex_equation* equation, int index);

/* The constants, in the order of the constant list: the text as the library
 * holds it (without blanks), its value, and its code (30 + i + 1 when the
 * text holds a decimal point, 50 + i + 1 when not). */
KARVEX_API int karvex_equation_constant_count(const karvex_equation* equation);
KARVEX_API const char* karvex_equation_constant_text(const karvex_equation* equation, int index);
KARVEX_API double karvex_equation_constant_value(const karvex_equation* equation, int index);
KARVEX_API int karvex_equation_constant_code(const karvex_equation* equation, int index);

/* The RPN code list: karvex_equation_code_count codes at the pointer. */
KARVEX_API int karvex_equation_code_count(const karvex_equation* equation);
KARVEX_API const int* karvex_equation_codes(const karvex_equation* equation);

/* The inputs an evaluation takes, by position: the symbols in list order,
 * then "CALC" when the code list holds code 99. */
KARVEX_API int karvex_equation_input_count(const karvex_equation* equation);
KARVEX_API const char* karvex_equation_input(const karvex_equation* equation, int index);
/* Whether the code list holds a fluid prefix (codes 1 to 5). */
KARVEX_API int karvex_equation_has_fluid_prefix(const karvex_equation* equation);

/* ---- Evaluation ---- */

/* A fluid prefix's meaning belongs to the calling program. The function is
 * given the prefix code (1 LIQ, 2 GAS, 3 STM, 4 RLF, 5 SLR) and the value of
 * the expression the prefix governs, and stores the value to use in
 * *result; a non-zero return refuses (KARVEX_ERROR_FLUID_FUNCTION). It may
 * be called from several threads at once when they evaluate at once. */
typedef int (*karvex_fluid_function)(void* context, int prefix_code, double value, double* result);

/* The name of a fluid prefix code, as "LIQ"; "" for any other code. */
KARVEX_API const char* karvex_fluid_name(int prefix_code);

/* What an evaluation gives. */
#define KARVEX_WITHIN_RANGE 0
#define KARVEX_BELOW_MINIMUM (-1)
#define KARVEX_ABOVE_MAXIMUM 1
typedef struct karvex_result {
    double value;
    int range;          /* KARVEX_BELOW_MINIMUM or KARVEX_ABOVE_MAXIMUM when the value lies outside
                           a numeric MIN or MAX of the header (the value is still given) */
} karvex_result;

/* Evaluates with one value for each input, by position (`count` must be
 * karvex_equation_input_count). `fluid` may be NULL when the equation holds
 * no fluid prefix. Allocates nothing and looks nothing up by name. On an
 * error of the arithmetic, error.rpn_position and error.code say where. */
KARVEX_API karvex_status karvex_evaluate(const karvex_equation* equation, const double* values, size_t count,
                                         karvex_fluid_function fluid, void* fluid_context, karvex_result* result,
                                         karvex_error* error);

/* Evaluates with values by name: `count` names (either case) and their
 * values. Every input needs a value; a name the equation does not take is
 * refused. */
KARVEX_API karvex_status karvex_evaluate_named(const karvex_equation* equation, const char* const* names,
                                               const double* values, size_t count, karvex_fluid_function fluid,
                                               void* fluid_context, karvex_result* result, karvex_error* error);

#ifdef __cplusplus
}
#endif

#endif /* KARVEX_KARVEX_H */
