// The Python module karvex: a compiled equation library opened and its
// equations evaluated from Python, over the runtime's C++ header. Values
// may be numbers or numpy arrays; arrays are broadcast against each other
// and evaluated element by element here, without the interpreter.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <karvex/karvex.h>
#include <karvex/karvex.hpp>

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// The module's exception class and warning class, made at import.
py::handle error_class;
// Both are bare handles, not py::object: module initialisation releases one reference into each
// and nothing gives it back, so no static destructor touches Python after the interpreter has shut
// down. They are empty until that initialisation has filled them.
py::handle range_warning_class;

// Raises karvex.Error for `e`; `index` is the element of an array evaluation
// where it happened (None for a single evaluation).
[[noreturn]] void raise(const karvex::Error& e, py::object index = py::none()) {
    // The exception is built as an instance first, because the fields go on it as attributes; the
    // constructor argument alone gives str(e). The caller must hold the interpreter's lock.
    py::object error = error_class(e.message);
    // The cast gives a member of the Status enum, which works because the module registers
    // karvex_status with pybind11.
    error.attr("status") = py::cast(e.status);
    error.attr("status_text") = py::str(std::string(karvex::status_text(e.status)));
    error.attr("record") = e.record;
    error.attr("directory_line") = e.directory_line;
    error.attr("rpn_position") = e.rpn_position;
    error.attr("code") = e.code;
    error.attr("index") = std::move(index);
    // Sets the instance as Python's pending error; the throw that follows picks it up, and
    // pybind11 hands it back to Python at the boundary of the bound function.
    PyErr_SetObject(error_class.ptr(), error.ptr());
    throw py::error_already_set();
}

// Unwraps a runtime result: the value is moved out on success, and a failure becomes a Python
// karvex.Error. It therefore belongs only in code that runs with the interpreter's lock held and
// may throw.
template <class T>
T take(karvex::Result<T>&& result) {
    if (!result) raise(result.error());
    return std::move(result).value();
}

// The fluid function of a library: a Python callable taking the prefix's
// name ("LIQ"), its code (1-5) and the value of the expression it governs,
// and returning the value to use. An exception it raises is kept and raised
// again when the evaluation returns.
struct FluidCall {
    // Its own reference, copied from the library for one evaluation, so the callable stays alive
    // even if it assigns a new lib.fluid while it runs.
    py::object function;
    py::object raised;   // the exception the function raised, if any

    // Matches the runtime's C callback: context is the FluidCall that evaluate() passes by
    // address, and the return is 0 with *result set, or 1 on failure. Python exceptions must not
    // pass through the C runtime, so they are caught here and carried in `raised`.
    static int call(void* context, int code, double value, double* result) {
        auto* self = static_cast<FluidCall*>(context);
        // Acquiring is correct even when this thread already holds the lock, as it does when
        // evaluate() runs with a Python callable.
        py::gil_scoped_acquire gil;
        try {
            *result = self->function(karvex_fluid_name(code), code, value).cast<double>();
            return 0;
        } catch (py::error_already_set& e) {
            // Keeps the first exception only; a later one in the same evaluation does not replace
            // it.
            if (self->raised.is_none()) self->raised = e.value();
            return 1;
        } catch (const py::cast_error&) {
            // The callable returned something that does not convert to double. No exception is
            // kept, so evaluate() goes on with whatever status the runtime reports for the failed
            // call.
            return 1;
        }
    }
};

// Declared ahead because PyEquation holds a shared pointer to it.
struct PyLibrary;

// An equation; keeps its library's Python object for the fluid function.
struct PyEquation {
    // The runtime's handle for the equation, which evaluate() passes to karvex_evaluate.
    karvex::Equation equation;
    std::shared_ptr<PyLibrary> library;
};

// Always held through a shared_ptr, the same one the Python object uses, so equations and
// iterators share ownership with it. An equation kept after the last `lib` variable is gone still
// has its library, and it reads `fluid` at each evaluation, so a new fluid function also applies
// to equations looked up earlier.
struct PyLibrary {
    karvex::Library library;
    py::object fluid = py::none();
};

// Iteration over a library: each step opens the next equation's handle.
struct LibraryIterator {
    // Keeps the library open while an iteration is in progress, as in a loop over a temporary
    // Library.
    std::shared_ptr<PyLibrary> library;
    // The zero-based place of the equation to open at the next step.
    std::size_t next = 0;
};

std::string equation_repr(const karvex::Equation& e) {
    return "<karvex.Equation " + std::string(e.id()) + " '" + std::string(e.name()) + "'>";
}

// A minimum or maximum: the number when it is numeric, the text when not
// (an L equation's MAX=SCH10), None when the header gives none.
py::object limit_object(const karvex::Limit& limit) {
    // Presence is tested before the kind, so Python sees three distinct cases: None, a float or a
    // str.
    if (!limit.present) return py::none();
    if (limit.numeric) return py::float_(limit.value);
    return py::str(std::string(limit.text));
}

py::tuple name_tuple(const std::vector<std::string_view>& names) {
    // Collected in a list because the tuple cannot grow; each name is copied into a Python str, so
    // the result does not depend on the library's memory. The tuple keeps callers from altering
    // it.
    py::list out;
    for (std::string_view n : names) out.append(std::string(n));
    return py::tuple(out);
}

// The values of one evaluation: by position and by name, in input order.
std::vector<py::object> ordered_values(const karvex::Equation& e, const py::args& args, const py::kwargs& kwargs) {
    const std::vector<std::string_view> inputs = e.inputs();
    // A null object marks an input not given yet. Python's None is not null: passing None counts
    // as given, and it is refused later as not being a number.
    std::vector<py::object> values(inputs.size());
    // Must come before the positional copy, which would otherwise write past the end of `values`.
    // With two inputs and three positional values the message for D1000 reads "D1000 takes 2
    // values (3 given)".
    if (args.size() > inputs.size()) {
        karvex::Error error;
        error.status = KARVEX_ERROR_VALUE_COUNT;
        error.message = std::string(e.id()) + " takes " + std::to_string(inputs.size()) + " values (" +
                        std::to_string(args.size()) + " given)";
        raise(error);
    }
    for (std::size_t i = 0; i < args.size(); ++i) values[i] = args[i];
    for (auto item : kwargs) {
        const std::string name = item.first.cast<std::string>();
        // The number of inputs stands for "not found", since valid places run from 0 to one less.
        std::size_t place = inputs.size();
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            // Equal lengths are needed for a match, and they also keep inputs[i][k] within bounds
            // in the loop below.
            if (inputs[i].size() != name.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < name.size(); ++k) {
                // Only the caller's ASCII letters are raised to upper case; the input's own name
                // is compared as it is, so this relies on the library holding names in upper case.
                // Both `pres` and `PRES` match PRES.
                const char a = name[k] >= 'a' && name[k] <= 'z' ? static_cast<char>(name[k] - 'a' + 'A') : name[k];
                same = same && a == inputs[i][k];
            }
            if (same) place = i;
        }
        karvex::Error error;
        if (place == inputs.size()) {
            error.status = KARVEX_ERROR_UNKNOWN_NAME;
            error.message = std::string(e.id()) + " takes no value " + name;
            raise(error);
        }
        // Catches an input filled by position and again by name, and also two keywords that differ
        // only in case, such as pres=1 and PRES=2, which Python itself accepts as separate names.
        if (values[place]) {
            error.status = KARVEX_ERROR_ARGUMENT;
            error.message = std::string(e.id()) + ": " + std::string(inputs[place]) + " given twice";
            raise(error);
        }
        // The kwargs dictionary owns the item, so a new reference is taken here for `values`.
        values[place] = py::reinterpret_borrow<py::object>(item.second);
    }
    // All missing names are gathered before raising, so one error lists them all, separated by
    // commas. After this check no entry of `values` is null.
    std::string missing;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!values[i]) missing += (missing.empty() ? "" : ", ") + std::string(inputs[i]);
    }
    if (!missing.empty()) {
        karvex::Error error;
        error.status = KARVEX_ERROR_MISSING_VALUE;
        error.message = std::string(e.id()) + ": no value given for " + missing;
        raise(error);
    }
    return values;
}

// A value given as a Python number (an int, a float, a numpy scalar); a
// TypeError for anything else, as Python's own arithmetic gives.
double number(const py::object& v) {
    const double d = PyFloat_AsDouble(v.ptr());
    // PyFloat_AsDouble returns -1.0 on failure, but -1.0 is also a valid value; only a pending
    // Python error tells the two apart.
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return d;
}

// What an evaluation gives: one value or arrays of them.
struct Outcome {
    py::object value;    // float or ndarray of float64
    py::object range;    // int or ndarray of int8: -1 below MIN, 1 above MAX, 0 within
    py::object status;   // karvex.Status or ndarray of int32 (0 where there is a value)
    // True when at least one element with a value lies outside the limits; elements that failed do
    // not count.
    bool out_of_range = false;
    bool failed = false;
    // Holds meaningful data only when `failed` is true.
    karvex::Error first_error;      // the first element's error, when failed
    // Stays None for a single evaluation; for arrays it becomes the tuple of indices of the first
    // failed element.
    py::object first_index = py::none();
};

// Evaluates at the values; scalars give scalars, arrays are broadcast and
// evaluated element by element (without the interpreter's lock unless the
// library's fluid function is a Python callable). An error of the
// arithmetic is kept in the outcome, never raised here.
Outcome evaluate(const PyEquation& self, const py::args& args, const py::kwargs& kwargs) {
    const karvex::Equation& e = self.equation;
    const std::vector<py::object> values = ordered_values(e, args, kwargs);
    // Lives on this stack frame for the whole evaluation; the runtime gets its address as the
    // callback's context.
    FluidCall fluid{self.library->fluid, py::none()};
    // A null callback tells the runtime that there is no fluid function. The array path also uses
    // it to decide whether the interpreter's lock can be released.
    const karvex_fluid_function fluid_function = fluid.function.is_none() ? nullptr : &FluidCall::call;

    bool any_array = false;
    // One array, list or tuple among the values selects the array path for the whole evaluation. A
    // numpy scalar is not an array and stays on the scalar path, while a zero-dimensional array
    // takes the array path.
    for (const py::object& v : values) any_array = any_array || py::isinstance<py::array>(v) || py::isinstance<py::list>(v) || py::isinstance<py::tuple>(v);

    Outcome out;
    if (!any_array) {
        std::vector<double> numbers;
        for (const py::object& v : values) numbers.push_back(number(v));
        karvex_result r{};
        karvex_error error{};
        const karvex_status status = karvex_evaluate(e.handle(), numbers.data(), numbers.size(), fluid_function, &fluid, &r, &error);
        // Tested before the status, so the caller sees the callable's own exception, with its
        // original type, and not the runtime's report that the callback failed.
        if (!fluid.raised.is_none()) {
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(fluid.raised.ptr())), fluid.raised.ptr());
            throw py::error_already_set();
        }
        out.status = py::cast(status);
        if (status != KARVEX_OK) {
            out.failed = true;
            out.first_error = karvex::Error(error);
            // A failed evaluation still fills all three parts: NaN for the value and 0 for the
            // range, with the reason in the status. The array path does the same for each element.
            out.value = py::float_(std::numeric_limits<double>::quiet_NaN());
            out.range = py::int_(0);
            return out;
        }
        out.value = py::float_(r.value);
        out.range = py::int_(r.range);
        out.out_of_range = r.range != KARVEX_WITHIN_RANGE;
        return out;
    }

    // Broadcast the values against each other, then each as a contiguous array of doubles.
    py::module_ numpy = py::module_::import("numpy");
    // Gives every value the same shape: PRES=[100, 200] with SPGR=0.8 becomes two arrays of two
    // elements, the second holding 0.8 twice. Shapes that do not fit together raise numpy's own
    // ValueError here.
    py::tuple broadcast = numpy.attr("broadcast_arrays")(*py::cast(values));
    std::vector<py::array_t<double, py::array::c_style | py::array::forcecast>> arrays;
    const std::vector<std::string_view> inputs = e.inputs();
    for (py::handle a : broadcast) {
        // Converts to contiguous doubles in C order. Broadcast results may be strided views that
        // repeat one element, so the flat indexing in the loop below depends on this step.
        // ensure() gives a null object on failure instead of throwing.
        arrays.push_back(py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(a));
        // The array just added is the one being checked, so its place, size minus one, is also the
        // place of its name in `inputs`.
        if (!arrays.back())
            throw py::type_error("the values of " + std::string(inputs[arrays.size() - 1]) + " are not numbers");
    }
    const py::array shape_of = arrays.empty() ? py::array_t<double>(0) : py::array(arrays[0]);
    std::vector<py::ssize_t> shape(shape_of.shape(), shape_of.shape() + shape_of.ndim());
    // The three output arrays start with unset contents; the loop must write all three at every
    // element it passes, whether that element succeeds or fails.
    py::array_t<double> value(shape);
    py::array_t<std::int8_t> range(shape);
    py::array_t<std::int32_t> status(shape);
    const auto n = static_cast<std::size_t>(value.size());
    // Plain pointers let the loop run without touching Python objects. They stay valid because
    // `arrays` owns the buffers and is not changed after this.
    std::vector<const double*> columns;
    for (const auto& a : arrays) columns.push_back(a.data());
    double* value_out = value.mutable_data();
    std::int8_t* range_out = range.mutable_data();
    std::int32_t* status_out = status.mutable_data();
    // The element count stands for "no failure", since valid indices end at n - 1.
    std::size_t first_failed = n;
    karvex_error first{};
    {
        // This scope ends before any Python object is created or changed again; leaving it takes
        // the interpreter's lock back. The release is optional, hence the pointer, and with a
        // Python fluid function the lock is held throughout.
        std::unique_ptr<py::gil_scoped_release> unlocked;
        if (fluid_function == nullptr) unlocked = std::make_unique<py::gil_scoped_release>();
        std::vector<double> numbers(columns.size());
        for (std::size_t i = 0; i < n; ++i) {
            // Gathers one value from each input into a row, in the order of e.inputs(), as
            // karvex_evaluate takes them. With PRES=[100, 200] and SPGR=0.8, element 1 takes 200
            // and 0.8.
            for (std::size_t k = 0; k < columns.size(); ++k) numbers[k] = columns[k][i];
            karvex_result r{};
            karvex_error error{};
            const karvex_status s = karvex_evaluate(e.handle(), numbers.data(), numbers.size(), fluid_function, &fluid, &r, &error);
            status_out[i] = s;
            if (s != KARVEX_OK) {
                value_out[i] = std::numeric_limits<double>::quiet_NaN();
                range_out[i] = 0;
                // Only the first failure keeps its full error; later ones leave just their status
                // in the array, and the loop goes on.
                if (first_failed == n) {
                    first_failed = i;
                    first = error;
                }
                // An exception from the callable ends the whole evaluation. The elements after it
                // stay unset, which does no harm because the outcome is dropped when the exception
                // is raised below.
                if (!fluid.raised.is_none()) break;
                continue;
            }
            value_out[i] = r.value;
            range_out[i] = static_cast<std::int8_t>(r.range);
            out.out_of_range = out.out_of_range || r.range != KARVEX_WITHIN_RANGE;
        }
    }
    // The lock is held again here, as setting a Python error requires.
    if (!fluid.raised.is_none()) {
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(fluid.raised.ptr())), fluid.raised.ptr());
        throw py::error_already_set();
    }
    out.value = value;
    out.range = range;
    out.status = status;
    if (first_failed != n) {
        out.failed = true;
        out.first_error = karvex::Error(first);
        // Turns the flat C-order place into an index per dimension: in a 2 by 3 array, flat place
        // 4 gives (1, 1).
        out.first_index = numpy.attr("unravel_index")(first_failed, py::cast(shape));
    }
    return out;
}

// Set as the module's docstring, so help(karvex) shows it with these line breaks.
const char* const module_doc = R"(Compiled KarVex equation libraries, opened and evaluated from Python.

    import karvex
    lib = karvex.Library("KARVEXQN.RPN")
    head = lib["D1000"](PRES=100, SPGR=0.8)     # 288.75

A Library is read and verified whole when it is opened, and never changes
afterwards. Its equations are looked up by text ("D1000") and iterated in
library order. An equation is called with its symbols' values by name
(keyword arguments, in either case) or by position (in the order of
eq.inputs); numpy arrays (or lists) evaluate element by element, broadcast
against each other, and give an array.

Errors are karvex.Error (a ValueError) with the status and, for an
evaluation, the RPN position and code where it happened. A value outside
the header's MIN or MAX is returned as it is, with a karvex.RangeWarning;
eq.evaluate() gives the value with its range and status instead, for every
element, and never raises for the arithmetic.)";

}  // namespace

// Runs once at import. The exception and warning classes are made here before any bound function
// can be called, so raise() and the range warning can rely on them.
PYBIND11_MODULE(karvex, m) {
    m.doc() = module_doc;
    m.attr("__version__") = karvex_version();

    // Registering the C enum is what lets py::cast turn a karvex_status into a Python object, both
    // for an error's status and for a scalar evaluation. A status added to the runtime needs a
    // member here to have a name in Python.
    py::enum_<karvex_status>(m, "Status", "The status of a failed operation (karvex.Error.status).")
        .value("OK", KARVEX_OK)
        .value("ARGUMENT", KARVEX_ERROR_ARGUMENT)
        .value("MEMORY", KARVEX_ERROR_MEMORY)
        .value("FILE", KARVEX_ERROR_FILE)
        .value("DAMAGED", KARVEX_ERROR_DAMAGED)
        .value("DIRECTORY", KARVEX_ERROR_DIRECTORY)
        .value("DIRECTORY_MISSING", KARVEX_ERROR_DIRECTORY_MISSING)
        .value("NOT_FOUND", KARVEX_ERROR_NOT_FOUND)
        .value("NOT_USED", KARVEX_ERROR_NOT_USED)
        .value("VALUE_COUNT", KARVEX_ERROR_VALUE_COUNT)
        .value("UNKNOWN_NAME", KARVEX_ERROR_UNKNOWN_NAME)
        .value("MISSING_VALUE", KARVEX_ERROR_MISSING_VALUE)
        .value("BAD_VALUE", KARVEX_ERROR_BAD_VALUE)
        .value("DIVISION_BY_ZERO", KARVEX_ERROR_DIVISION_BY_ZERO)
        .value("LOG_DOMAIN", KARVEX_ERROR_LOG_DOMAIN)
        .value("SQRT_DOMAIN", KARVEX_ERROR_SQRT_DOMAIN)
        .value("POWER_DOMAIN", KARVEX_ERROR_POWER_DOMAIN)
        .value("NOT_FINITE", KARVEX_ERROR_NOT_FINITE)
        .value("MALFORMED_CODES", KARVEX_ERROR_MALFORMED_CODES)
        .value("FLUID_PREFIX", KARVEX_ERROR_FLUID_PREFIX)
        .value("FLUID_FUNCTION", KARVEX_ERROR_FLUID_FUNCTION);

    py::object builtins = py::module_::import("builtins");
    py::dict error_namespace;
    error_namespace["__doc__"] =
        "A library that cannot be opened, an equation not found, values that do not fit an equation, or an\n"
        "evaluation without a value. Attributes: status (karvex.Status), status_text, message (str(e)),\n"
        "record and directory_line (opening; 0 where they do not apply), rpn_position and code (evaluation:\n"
        "the place from 1 in the code list and the code there), index (an array evaluation: the element).";
    error_namespace["__module__"] = "karvex";
    py::object type = builtins.attr("type");
    // Calling type() with a name, bases and a namespace makes a class as a Python class statement
    // would. The ValueError base lets callers catch these errors without naming karvex.Error.
    py::object error = type("Error", py::make_tuple(builtins.attr("ValueError")), error_namespace);
    m.attr("Error") = error;
    // The module attribute has taken its own reference, so releasing this one leaves the class
    // alive even if that attribute is deleted.
    error_class = error.release();
    py::dict warning_namespace;
    warning_namespace["__doc__"] = "An equation's value lies outside the MIN or MAX of its header (the value is returned).";
    warning_namespace["__module__"] = "karvex";
    // As a UserWarning it goes through Python's warning filters, so a program can silence it or
    // turn it into an exception.
    py::object warning = type("RangeWarning", py::make_tuple(builtins.attr("UserWarning")), warning_namespace);
    m.attr("RangeWarning") = warning;
    range_warning_class = warning.release();

    py::object namedtuple = py::module_::import("collections").attr("namedtuple");
    // A named tuple can be unpacked as well as read by field. The `module` argument makes the type
    // report karvex as its home.
    py::object constant_type = namedtuple("Constant", "text value code", py::arg("module") = "karvex");
    constant_type.attr("__doc__") = "A constant of an equation: its text as the library holds it, its value, and its code.";
    m.attr("Constant") = constant_type;
    // The field order must match the arguments that the `evaluate` binding passes: value, range,
    // status.
    py::object result_type = namedtuple("Result", "value range status", py::arg("module") = "karvex");
    result_type.attr("__doc__") =
        "What Equation.evaluate() gives: the value (NaN where there is none), the range (-1 below the\n"
        "header's MIN, 1 above its MAX, 0 within) and the status (karvex.Status.OK where there is a value);\n"
        "each an array of the values' shape when they are arrays.";
    m.attr("Result") = result_type;

    // No constructor is bound, so Python code gets equations only from a library, by lookup or
    // iteration. Each lookup gives a new Python object, even for the same equation.
    py::class_<PyEquation>(m, "Equation",
                           "An equation of a library: its header fields, its lists, and a call that evaluates it.")
        .def_property_readonly("id", [](const PyEquation& q) { return std::string(q.equation.id()); },
                               "The equation's class and number as text, as 'D1000'.")
        .def_property_readonly("equation_class", [](const PyEquation& q) { return std::string(1, q.equation.equation_class()); },
                               "'D' or 'L'.")
        .def_property_readonly("number", [](const PyEquation& q) { return q.equation.number(); }, "1000 to 9999.")
        .def_property_readonly("name", [](const PyEquation& q) { return std::string(q.equation.name()); },
                               "The equation's name, without trailing blanks.")
        .def_property_readonly("unit", [](const PyEquation& q) { return std::string(q.equation.units_text()); },
                               "The unit system: 'METRIC' or 'I-P'.")
        .def_property_readonly("minimum", [](const PyEquation& q) { return limit_object(q.equation.minimum()); },
                               "The header's MIN: a float, or None when it gives none.")
        .def_property_readonly("maximum", [](const PyEquation& q) { return limit_object(q.equation.maximum()); },
                               "The header's MAX: a float, its text when it is not a number (an L equation's "
                               "'SCH10'), or None when it gives none.")
        .def_property_readonly("symbols", [](const PyEquation& q) { return name_tuple(q.equation.symbols()); },
                               "The symbol names, in the order of the symbol list.")
        .def_property_readonly("inputs", [](const PyEquation& q) { return name_tuple(q.equation.inputs()); },
                               "The names an evaluation takes a value for, in the order of values by position: "
                               "the symbols, then 'CALC' when the equation uses it.")
        .def_property_readonly("constants",
                               [constant_type](const PyEquation& q) {
                                   // The tuple is built anew at each access, so a caller that
                                   // reads it in a tight loop does better to keep it.
                                   py::list out;
                                   for (int i = 0; i < q.equation.constant_count(); ++i) {
                                       out.append(constant_type(std::string(q.equation.constant_text(i)),
                                                                q.equation.constant_value(i), q.equation.constant_code(i)));
                                   }
                                   return py::tuple(out);
                               },
                               "The constants, in the order of the constant list, each a karvex.Constant "
                               "(text, value, code).")
        .def_property_readonly("codes",
                               [](const PyEquation& q) {
                                   py::list out;
                                   for (int c : q.equation.codes()) out.append(c);
                                   return py::tuple(out);
                               },
                               "The RPN code list.")
        .def_property_readonly("has_fluid_prefix", [](const PyEquation& q) { return q.equation.has_fluid_prefix(); },
                               "Whether the code list holds a fluid prefix (its value then needs the library's "
                               "fluid function).")
        .def(
            "__call__",
            [](const PyEquation& q, const py::args& args, const py::kwargs& kwargs) {
                Outcome out = evaluate(q, args, kwargs);
                // A failure comes before the range check: if even one element of an array has no
                // value, the call raises and the other results are dropped. eq.evaluate() is the
                // way to keep them.
                if (out.failed) raise(out.first_error, out.first_index);
                if (out.out_of_range) {
                    // The text names each numeric limit, not just the one crossed: limits of 10
                    // and 500 give "D1000: a value lies outside MIN=10 MAX=500". A limit that is
                    // text, such as SCH10, is left out.
                    const karvex::Limit low = q.equation.minimum();
                    const karvex::Limit high = q.equation.maximum();
                    std::string text = std::string(q.equation.id()) + ": a value lies outside";
                    if (low.present && low.numeric) text += " MIN=" + std::string(low.text);
                    if (high.present && high.numeric) text += " MAX=" + std::string(high.text);
                    // One warning covers the whole array. Stack level 1 points it at the Python
                    // line that made the call. A nonzero return means a filter turned the warning
                    // into an exception, which must be passed on in place of the value.
                    if (PyErr_WarnEx(range_warning_class.ptr(), text.c_str(), 1) != 0) throw py::error_already_set();
                }
                return out.value;
            },
            "eq(*values, **named) -> float or numpy.ndarray\n\n"
            "Evaluates the equation: values by position (in the order of eq.inputs) or by name (either case),\n"
            "numbers or arrays (broadcast against each other; the result has their shape). Raises karvex.Error\n"
            "when a value is missing or not wanted, and when the equation has no value at them (division by\n"
            "zero, a logarithm or square root out of its domain, a result that is not finite, a fluid prefix\n"
            "without the library's fluid function): for arrays, at the first such element (e.index). A value\n"
            "outside the header's MIN or MAX comes with a karvex.RangeWarning.")
        .def(
            "evaluate",
            [result_type](const PyEquation& q, const py::args& args, const py::kwargs& kwargs) {
                // The failure flag and first error are not looked at here, since the status array
                // or member already carries them. Exceptions from the fluid function and from
                // values that are not numbers still come through.
                Outcome out = evaluate(q, args, kwargs);
                return result_type(out.value, out.range, out.status);
            },
            "eq.evaluate(*values, **named) -> karvex.Result(value, range, status)\n\n"
            "As a call of the equation, but an element without a value is NaN with its status in status,\n"
            "and a value outside MIN or MAX is flagged in range (-1 below, 1 above) with no warning. Raises\n"
            "karvex.Error only for values that do not fit the equation (missing, unknown, given twice).")
        .def("__repr__", [](const PyEquation& q) { return equation_repr(q.equation); });

    py::class_<LibraryIterator>(m, "LibraryIterator", "An iterator over a library's equations, in library order.")
        .def("__iter__", [](LibraryIterator& it) -> LibraryIterator& { return it; })
        .def("__next__", [](LibraryIterator& it) {
            // The position does not move at the end, so further calls to next() keep stopping, as
            // Python's iterator protocol asks.
            if (it.next >= it.library->library.size()) throw py::stop_iteration();
            // The position advances before the opening is checked, so if opening an equation
            // raises, the next step goes on to the one after it. The equation also takes a share
            // in the library.
            return PyEquation{take(it.library->library.at(it.next++)), it.library};
        });

    py::class_<PyLibrary, std::shared_ptr<PyLibrary>>(
        m, "Library",
        "Library(path, fluid=None)\n\n"
        "A compiled equation library (KARVEXQN.RPN), read and verified whole: every record is checked, and\n"
        "the directory copy beside it (KARVEXQN.CTX) is compared with it when present. A damaged library\n"
        "raises karvex.Error naming the record. lib['D1000'] looks an equation up (karvex.Error when there\n"
        "is none); len(lib) and iteration go over the equations in library order. `fluid`, when given, is\n"
        "called as fluid(name, code, value) for each fluid prefix met in an evaluation ('LIQ', 1, the value\n"
        "of the expression it governs) and returns the value to use.")
        .def(py::init([](const py::object& path, py::object fluid) {
                 auto lib = std::make_shared<PyLibrary>();
                 // os.fspath accepts a str or a path object such as pathlib.Path and raises
                 // TypeError for unrelated types such as a number.
                 const std::string p = py::str(py::module_::import("os").attr("fspath")(path));
                 // If opening fails this raises, and the half-made PyLibrary is dropped with
                 // `lib`, so Python never sees it.
                 lib->library = take(karvex::Library::open(p));
                 // Stored without a check; an object that cannot be called shows up as a TypeError
                 // when an evaluation first calls it.
                 lib->fluid = std::move(fluid);
                 return lib;
             }),
             py::arg("path"), py::arg("fluid") = py::none())
        .def_static(
            "from_bytes",
            [](const py::bytes& data, const py::object& directory, py::object fluid) {
                auto lib = std::make_shared<PyLibrary>();
                // A view into the Python bytes object without a copy; `data` keeps that object
                // alive for the length of this call.
                const std::string_view bytes = data;
                std::string directory_bytes;
                // Copied into a local string, which lasts until from_memory has returned.
                if (!directory.is_none()) directory_bytes = directory.cast<py::bytes>();
                lib->library = take(karvex::Library::from_memory(bytes, directory_bytes));
                lib->fluid = std::move(fluid);
                return lib;
            },
            py::arg("data"), py::arg("directory") = py::none(), py::arg("fluid") = py::none(),
            "Library.from_bytes(data, directory=None, fluid=None): a library from its bytes in memory, with the\n"
            "directory copy's bytes when given.")
        .def_property(
            "fluid", [](const PyLibrary& l) { return l.fluid; },
            [](PyLibrary& l, py::object f) { l.fluid = std::move(f); },
            "The fluid function, fluid(name, code, value) -> float, or None (an equation with a fluid prefix\n"
            "then raises karvex.Error with status FLUID_PREFIX).")
        .def_property_readonly("highest_d", [](const PyLibrary& l) { return l.library.highest_d(); },
                               "The highest D equation number (0 when there is none).")
        .def_property_readonly("highest_l", [](const PyLibrary& l) { return l.library.highest_l(); },
                               "The highest L equation number (0 when there is none).")
        .def("__len__", [](const PyLibrary& l) { return l.library.size(); })
        .def("__getitem__",
             [](const std::shared_ptr<PyLibrary>& l, const std::string& text) {
                 // A failed lookup raises karvex.Error, which is a ValueError and not the KeyError
                 // a dict would give. The `in` test uses the same find but turns any failure into
                 // False.
                 return PyEquation{take(l->library.find(text)), l};
             })
        .def("__contains__",
             [](const PyLibrary& l, const std::string& text) { return static_cast<bool>(l.library.find(text)); })
        .def(
            "__iter__", [](const std::shared_ptr<PyLibrary>& l) { return LibraryIterator{l, 0}; },
            "The equations in library order: D numbers, then L numbers, ascending.")
        .def("__repr__", [](const PyLibrary& l) {
            return "<karvex.Library of " + std::to_string(l.library.size()) + " equations>";
        });
}
