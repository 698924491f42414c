#pragma once

#include <QJsonObject>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// A reader that walks a JSON text in place, for texts too large to be read
// into one QJsonDocument (the organisation tree of a large company comes as
// one object of a hundred megabytes): a value is found as a span of the text,
// an array is walked element by element, and only what a caller asks for is
// read into Qt's objects.
//
// The scan is as strict as RFC 8259 (no control byte inside a string, valid
// escapes, numbers and literals as the grammar gives them) and refuses
// nesting deeper than kMaxDepth, so a value it passes is one that
// QJsonDocument reads too. Names are not checked for repetition here (see
// hasDuplicateJsonKeys).
namespace JsonScan {

constexpr std::size_t kMaxDepth = 1000;

// [begin, end) of a value in the text; empty (begin == end) when none.
struct Span
{
    std::size_t begin = 0;
    std::size_t end = 0;
    bool empty() const { return begin == end; }
    std::size_t size() const { return end - begin; }
};

// The value that starts at pos (blanks before it skipped); empty when what
// starts there is no well-formed JSON value.
Span valueAt(std::string_view text, std::size_t pos);

// The text holds exactly one object, with nothing but blanks around it.
bool isObjectText(std::string_view text);

// Calls member for every member of the object, in text order, with its name
// (escapes read) and its value's span; stops when member returns false.
// False when the span is no well-formed object or member stopped the walk.
bool forEachMember(
    std::string_view text, Span object, const std::function<bool(const std::string& name, Span value)>& member);

// Calls element for every element of the array, in order; stops when element
// returns false. False when the span is no well-formed array or element
// stopped the walk.
bool forEachElement(std::string_view text, Span array, const std::function<bool(Span value)>& element);

// The value of the object's member of that name; empty when it has none.
Span memberOf(std::string_view text, Span object, const std::string& name);

// The object of the span read into a QJsonObject, with the value of the
// member at leftOut (a span inside it) read as an empty array: the rest of
// a big object without its big part. Empty when the span is no object.
QJsonObject readObjectWithout(std::string_view text, Span object, Span leftOut);

// The object of the span read into a QJsonObject; empty when it is none.
QJsonObject readObject(std::string_view text, Span object);

} // namespace JsonScan
