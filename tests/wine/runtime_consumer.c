/* A small C program on the runtime's C interface, built for Windows (against
 * the DLL and against the static library) and for Linux, so that the Wine
 * tests can compare what each reads from a library.
 *
 *     runtime_consumer LIBRARY                  every equation, evaluated
 *     runtime_consumer LIBRARY EQUATION NAME=VALUE...
 *
 * The first form prints, for every equation in library order, its text,
 * name, units, MIN and MAX, inputs, and its value with every input 1.5 and
 * a fluid function that doubles the value it governs (or the error). The
 * second evaluates one equation at the values by name. Values are printed
 * with 17 significant digits; exit status 0, or 1 on the first error of the
 * second form or a library that does not open. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <karvex/karvex.h>

static int doubling(void* context, int code, double value, double* result) {
    (void)context;
    (void)code;
    *result = 2 * value;
    return 0;
}

static void print_limit(const char* what, karvex_limit limit) {
    if (limit.present) printf(" %s=%s", what, limit.text);
}

static void print_outcome(karvex_status status, const karvex_result* r, const karvex_error* e) {
    if (status == KARVEX_OK)
        printf(" = %.17g%s\n", r->value, r->range == 0 ? "" : r->range < 0 ? " (below MIN)" : " (above MAX)");
    else
        printf(": %s [%s, position %d, code %d]\n", e->message, karvex_status_text(status), e->rpn_position, e->code);
}

static int every_equation(const karvex_library* lib) {
    size_t n = karvex_library_equation_count(lib);
    for (size_t i = 0; i < n; ++i) {
        karvex_equation* eq = NULL;
        karvex_error e;
        karvex_result r;
        double values[10];
        int inputs;
        if (karvex_library_equation_at(lib, i, &eq, &e) != KARVEX_OK) {
            printf("equation %u: %s\n", (unsigned)i, e.message);
            continue;
        }
        inputs = karvex_equation_input_count(eq);
        printf("%s %s %s", karvex_equation_id(eq), karvex_equation_name(eq), karvex_equation_units_text(eq));
        print_limit("MIN", karvex_equation_minimum(eq));
        print_limit("MAX", karvex_equation_maximum(eq));
        for (int k = 0; k < inputs; ++k) {
            printf(" %s", karvex_equation_input(eq, k));
            values[k] = 1.5;
        }
        print_outcome(karvex_evaluate(eq, values, (size_t)inputs, doubling, NULL, &r, &e), &r, &e);
        karvex_equation_close(eq);
    }
    return 0;
}

static int one_equation(const karvex_library* lib, const char* text, int count, char** pairs) {
    const char* names[10];
    double values[10];
    char name_text[10][32];
    karvex_equation* eq = NULL;
    karvex_error e;
    karvex_result r;
    karvex_status status;
    if (count > 10) {
        fprintf(stderr, "at most 10 values\n");
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        const char* eqsign = strchr(pairs[i], '=');
        size_t length = eqsign ? (size_t)(eqsign - pairs[i]) : 0;
        if (eqsign == NULL || length >= sizeof name_text[i]) {
            fprintf(stderr, "not NAME=VALUE: %s\n", pairs[i]);
            return 2;
        }
        memcpy(name_text[i], pairs[i], length);
        name_text[i][length] = '\0';
        names[i] = name_text[i];
        values[i] = strtod(eqsign + 1, NULL);
    }
    if (karvex_library_find_text(lib, text, &eq, &e) != KARVEX_OK) {
        printf("%s: %s [%s]\n", text, e.message, karvex_status_text(e.status));
        return 1;
    }
    status = karvex_evaluate_named(eq, names, values, (size_t)count, NULL, NULL, &r, &e);
    printf("%s", karvex_equation_id(eq));
    print_outcome(status, &r, &e);
    karvex_equation_close(eq);
    return status == KARVEX_OK ? 0 : 1;
}

int main(int argc, char** argv) {
    karvex_library* lib = NULL;
    karvex_error e;
    int status;
    if (argc < 2) {
        fprintf(stderr, "usage: runtime_consumer LIBRARY [EQUATION NAME=VALUE...]\n");
        return 2;
    }
    if (karvex_library_open_file(argv[1], KARVEX_OPEN_REQUIRE_DIRECTORY, &lib, &e) != KARVEX_OK) {
        printf("%s: %s [%s, record %ld]\n", argv[1], e.message, karvex_status_text(e.status), e.record);
        return 1;
    }
    printf("runtime %s: %u equations, highest D %ld, highest L %ld\n", karvex_version(),
           (unsigned)karvex_library_equation_count(lib), karvex_library_highest_d(lib), karvex_library_highest_l(lib));
    status = argc == 2 ? every_equation(lib) : one_equation(lib, argv[2], argc - 3, argv + 3);
    karvex_library_close(lib);
    return status;
}
