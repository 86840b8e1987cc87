// A small writer of one JSON document: objects, arrays, strings, numbers,
// booleans and null, with the commas and escapes put in by the writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace karvex::libtool {

class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    // The name of the next member of the object being written.
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(long number);
    JsonWriter& value(int number) { return value(static_cast<long>(number)); }
    JsonWriter& value(double number);   // finite numbers only; others are written as null
    JsonWriter& value(bool flag);
    JsonWriter& null();

    // The document, ended by a line end.
    std::string text() const { return out_ + "\n"; }

private:
    void before_value();
    void open(char bracket);
    void close(char bracket);

    std::string out_;
    std::vector<bool> first_;   // per open object or array: nothing written in it yet
    bool after_key_ = false;
};

// A string in JSON quotes, with quotation marks, backslashes and control
// characters escaped.
std::string json_string(std::string_view text);

}  // namespace karvex::libtool
