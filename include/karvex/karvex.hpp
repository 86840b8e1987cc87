// karvex.hpp: the KarVex runtime for C++, a header over the C interface
// (karvex.h). Handles close themselves; texts are std::string_view into
// their handle; lists are spans; every operation that can fail returns a
// Result that carries the status and, on failure, the error. Nothing here
// throws; a fluid function that throws is taken as a refusal.
//
// With C++20 karvex::Span is std::span; with C++17 a small span of the
// same shape.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#if __cplusplus >= 202002L && __has_include(<span>)
#include <span>
#endif

#include "karvex/karvex.h"

namespace karvex {

#if defined(__cpp_lib_span)
template <class T>
using Span = std::span<T>;
#else
// The part of std::span the runtime uses.
template <class T>
class Span {
public:
    constexpr Span() = default;
    constexpr Span(T* data, std::size_t size) : data_(data), size_(size) {}
    // From a container with data() and size(), as a vector or an array.
    template <class C, class = std::enable_if_t<std::is_convertible_v<decltype(std::declval<C&>().data()), T*>>>
    constexpr Span(C&& c) : data_(c.data()), size_(c.size()) {}
    constexpr T* data() const { return data_; }
    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr T* begin() const { return data_; }
    constexpr T* end() const { return data_ + size_; }
    constexpr T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};
#endif

using Status = karvex_status;

inline std::string_view status_text(Status status) { return karvex_status_text(status); }

// The C error with its message as a string.
struct Error {
    Status status = KARVEX_OK;
    long record = 0;
    long directory_line = 0;
    int rpn_position = 0;
    int code = 0;
    std::string message;

    Error() = default;
    explicit Error(const karvex_error& e)
        : status(e.status), record(e.record), directory_line(e.directory_line), rpn_position(e.rpn_position),
          code(e.code), message(e.message) {}
};

// A value, or the error that stands in its place.
template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    Status status() const { return ok() ? KARVEX_OK : error_.status; }
    // The error; status KARVEX_OK and no message when there is a value.
    const Error& error() const { return error_; }
    // The value; only when ok().
    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T value_or(T other) const& { return ok() ? *value_ : std::move(other); }

private:
    std::optional<T> value_;
    Error error_;
};

// A minimum or maximum of the header.
struct Limit {
    bool present = false;
    bool numeric = false;
    double value = 0.0;
    std::string_view text;
    char flag = 'N';
};

// An evaluation's value, and where it lies against the header's MIN and MAX.
struct Value {
    double value = 0.0;
    int range = KARVEX_WITHIN_RANGE;
    bool below_minimum() const { return range == KARVEX_BELOW_MINIMUM; }
    bool above_maximum() const { return range == KARVEX_ABOVE_MAXIMUM; }
    bool within_range() const { return range == KARVEX_WITHIN_RANGE; }
};

// A symbol value given by name.
struct NamedValue {
    std::string_view name;
    double value;
};

class Equation {
public:
    Equation() = default;
    explicit Equation(karvex_equation* handle) : h_(handle) {}
    Equation(Equation&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Equation& operator=(Equation&& o) noexcept {
        if (this != &o) {
            karvex_equation_close(h_);
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    Equation(const Equation&) = delete;
    Equation& operator=(const Equation&) = delete;
    ~Equation() { karvex_equation_close(h_); }

    const karvex_equation* handle() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

    char equation_class() const { return karvex_equation_class(h_); }
    long number() const { return karvex_equation_number(h_); }
    std::string_view id() const { return karvex_equation_id(h_); }
    std::string_view name() const { return karvex_equation_name(h_); }
    karvex_units units() const { return karvex_equation_units(h_); }
    std::string_view units_text() const { return karvex_equation_units_text(h_); }
    Limit minimum() const { return limit(karvex_equation_minimum(h_)); }
    Limit maximum() const { return limit(karvex_equation_maximum(h_)); }
    long header_record() const { return karvex_equation_header_record(h_); }
    long first_body_record() const { return karvex_equation_first_body_record(h_); }
    int body_record_count() const { return karvex_equation_body_record_count(h_); }

    int symbol_count() const { return karvex_equation_symbol_count(h_); }
    std::string_view symbol(int i) const { return karvex_equation_symbol(h_, i); }
    std::vector<std::string_view> symbols() const { return texts(symbol_count(), karvex_equation_symbol); }
    int constant_count() const { return karvex_equation_constant_count(h_); }
    std::string_view constant_text(int i) const { return karvex_equation_constant_text(h_, i); }
    double constant_value(int i) const { return karvex_equation_constant_value(h_, i); }
    int constant_code(int i) const { return karvex_equation_constant_code(h_, i); }
    Span<const int> codes() const {
        return Span<const int>(karvex_equation_codes(h_), static_cast<std::size_t>(karvex_equation_code_count(h_)));
    }
    int input_count() const { return karvex_equation_input_count(h_); }
    std::vector<std::string_view> inputs() const { return texts(input_count(), karvex_equation_input); }
    bool has_fluid_prefix() const { return karvex_equation_has_fluid_prefix(h_) != 0; }

    // Values by position: one for each input.
    Result<Value> evaluate(std::initializer_list<double> values) const {
        return evaluate(Span<const double>(values.begin(), values.size()));
    }
    Result<Value> evaluate(Span<const double> values) const {
        return finish([&](karvex_result* r, karvex_error* e) {
            return karvex_evaluate(h_, values.data(), values.size(), nullptr, nullptr, r, e);
        });
    }
    // With a fluid function: double(int prefix_code, double value).
    template <class Fluid>
    Result<Value> evaluate(Span<const double> values, Fluid&& fluid) const {
        auto* function = &fluid;   // a pointer to it, an object even for a function
        return finish([&](karvex_result* r, karvex_error* e) {
            return karvex_evaluate(h_, values.data(), values.size(), &call_fluid<decltype(function)>, &function, r, e);
        });
    }
    // Values by name.
    Result<Value> evaluate(std::initializer_list<NamedValue> values) const {
        return evaluate_named(Span<const NamedValue>(values.begin(), values.size()), nullptr, nullptr);
    }
    Result<Value> evaluate(Span<const NamedValue> values) const { return evaluate_named(values, nullptr, nullptr); }
    template <class Fluid>
    Result<Value> evaluate(std::initializer_list<NamedValue> values, Fluid&& fluid) const {
        auto* function = &fluid;
        return evaluate_named(Span<const NamedValue>(values.begin(), values.size()), &call_fluid<decltype(function)>,
                              &function);
    }

private:
    // `context` points at a pointer to the caller's function.
    template <class Pointer>
    static int call_fluid(void* context, int code, double value, double* result) {
        try {
            *result = (**static_cast<Pointer*>(context))(code, value);
            return 0;
        } catch (...) {
            return 1;
        }
    }

    template <class Call>
    static Result<Value> finish(Call call) {
        karvex_result r{};
        karvex_error e;   // filled whole by a call that fails, read only then
        if (call(&r, &e) != KARVEX_OK) return Error(e);
        return Value{r.value, r.range};
    }

    Result<Value> evaluate_named(Span<const NamedValue> values, karvex_fluid_function fluid, void* context) const {
        std::vector<std::string> names;
        std::vector<const char*> name_pointers;
        std::vector<double> numbers;
        names.reserve(values.size());
        for (const NamedValue& v : values) {
            names.emplace_back(v.name);
            numbers.push_back(v.value);
        }
        for (const std::string& n : names) name_pointers.push_back(n.c_str());
        return finish([&](karvex_result* r, karvex_error* e) {
            return karvex_evaluate_named(h_, name_pointers.data(), numbers.data(), numbers.size(), fluid, context, r,
                                         e);
        });
    }

    static Limit limit(const karvex_limit& l) {
        return Limit{l.present != 0, l.numeric != 0, l.value, l.text, l.flag};
    }
    std::vector<std::string_view> texts(int n, const char* (*at)(const karvex_equation*, int)) const {
        std::vector<std::string_view> out;
        for (int i = 0; i < n; ++i) out.emplace_back(at(h_, i));
        return out;
    }

    karvex_equation* h_ = nullptr;
};

class Library {
public:
    Library() = default;
    explicit Library(karvex_library* handle) : h_(handle) {}
    Library(Library&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Library& operator=(Library&& o) noexcept {
        if (this != &o) {
            karvex_library_close(h_);
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { karvex_library_close(h_); }

    // The library at `path`, with the directory copy beside it when present.
    static Result<Library> open(const std::string& path, unsigned flags = KARVEX_OPEN_DEFAULT) {
        return make([&](karvex_library** l, karvex_error* e) {
            return karvex_library_open_file(path.c_str(), flags, l, e);
        });
    }
    // A library from bytes in memory (copied), with its directory copy when
    // `directory` is not empty.
    static Result<Library> from_memory(std::string_view bytes, std::string_view directory = {},
                                       unsigned flags = KARVEX_OPEN_DEFAULT) {
        return make([&](karvex_library** l, karvex_error* e) {
            return karvex_library_open_memory(bytes.data(), bytes.size(), directory.empty() ? nullptr : directory.data(),
                                              directory.size(), flags, l, e);
        });
    }

    const karvex_library* handle() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

    long highest_d() const { return karvex_library_highest_d(h_); }
    long highest_l() const { return karvex_library_highest_l(h_); }
    long record_count() const { return karvex_library_record_count(h_); }

    // The equations in library order.
    std::size_t size() const { return karvex_library_equation_count(h_); }
    Result<Equation> at(std::size_t index) const {
        return equation([&](karvex_equation** q, karvex_error* e) { return karvex_library_equation_at(h_, index, q, e); });
    }
    Result<Equation> find(char equation_class, long number) const {
        return equation(
            [&](karvex_equation** q, karvex_error* e) { return karvex_library_find(h_, equation_class, number, q, e); });
    }
    Result<Equation> find(std::string_view text) const {
        const std::string t(text);
        return equation([&](karvex_equation** q, karvex_error* e) { return karvex_library_find_text(h_, t.c_str(), q, e); });
    }

    // Iteration in library order; each step opens the equation's handle.
    class iterator {
    public:
        iterator(const Library* lib, std::size_t i) : lib_(lib), i_(i) {}
        Equation operator*() const {
            Result<Equation> e = lib_->at(i_);
            return e ? std::move(e).value() : Equation();
        }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        const Library* lib_;
        std::size_t i_;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size()); }

private:
    template <class Call>
    static Result<Library> make(Call call) {
        karvex_library* l = nullptr;
        karvex_error e;
        if (call(&l, &e) != KARVEX_OK) return Error(e);
        return Library(l);
    }
    template <class Call>
    static Result<Equation> equation(Call call) {
        karvex_equation* q = nullptr;
        karvex_error e;
        if (call(&q, &e) != KARVEX_OK) return Error(e);
        return Equation(q);
    }

    karvex_library* h_ = nullptr;
};

}  // namespace karvex
