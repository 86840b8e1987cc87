// Downward includes are allowed; an include of a folder that is no layer is not.
#include "text/field.hpp"
#include "io/reporter.hpp"
#include "run/units.hpp"
