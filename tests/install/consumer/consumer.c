/* A C program on the installed runtime: opens the library named on its
 * command line, lists its equations and evaluates one by position. */
#include <stdio.h>

#include <karvex/karvex.h>

/* Exit status tells the outcome: 2 for a wrong argument count, 1 after a failed open, lookup or
   evaluation, 0 at the end. */
int main(int argc, char** argv) {
    karvex_library* lib = NULL;
    karvex_equation* eq = NULL;
    karvex_error error;
    karvex_result result;
    /* Matched to inputs by position: 100.0 goes to input 0 and 0.85 to input 1, the order the
       final printf labels them in. */
    const double values[] = {100.0, 0.85};
    size_t i;
    if (argc != 2) return 2;
    if (karvex_library_open_file(argv[1], KARVEX_OPEN_REQUIRE_DIRECTORY, &lib, &error) != KARVEX_OK) {
        fprintf(stderr, "%s\n", error.message);
        return 1;
    }
    /* The cast makes the count match %lu whatever its own integer type. */
    printf("runtime %s, %lu equations\n", karvex_version(), (unsigned long)karvex_library_equation_count(lib));
    for (i = 0; i < 2; ++i) {
        karvex_library_equation_at(lib, i, &eq, NULL);
        printf("%s %s\n", karvex_equation_id(eq), karvex_equation_name(eq));
        /* Closed on each pass, since the next lookup overwrites eq. */
        karvex_equation_close(eq);
    }
    /* The || evaluates only after the lookup succeeded, so eq is set by then. */
    if (karvex_library_find(lib, 'D', 1000, &eq, &error) != KARVEX_OK ||
        karvex_evaluate(eq, values, 2, NULL, NULL, &result, &error) != KARVEX_OK) {
        fprintf(stderr, "%s\n", error.message);
        return 1;
    }
    printf("%s(%s=100, %s=0.85) = %.6f\n", karvex_equation_id(eq), karvex_equation_input(eq, 0),
           karvex_equation_input(eq, 1), result.value);
    karvex_equation_close(eq);
    karvex_library_close(lib);
    return 0;
}
