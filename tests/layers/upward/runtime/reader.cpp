// The runtime stands on the format: the record layouts and token codes, not
// the emitter, the scanners or the file layer.
#include "library/records.hpp"
#include "expr/token_codes.hpp"
#include "library/emit_equation.hpp"
#include "io/file_layer.hpp"
