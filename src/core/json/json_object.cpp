// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/json/json_object.h"

#include "core/error/errors.h"
#include "core/json/json_parse.h"

#include <limits>

namespace corvelle {

namespace {

// Reads, builds, parses and prints JSON objects with a type check on each typed read. The view's
// typed reads go through find() and report a mismatch through typeMismatch, which throws a
// TypeError naming the key, the expected kind and the kind found. Text from outside enters through
// JsonObject::parse, which reports bad input as a FormatException instead, so that it counts as an
// outside failure and not as a programming error.
std::string kindOf(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "an integer";
    case Json::value_t::number_float:
        return "a double";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "a list";
    case Json::value_t::object:
        return "an object";
    default:
        return "a value of another type";
    }
}

[[noreturn]] void typeMismatch(std::string_view what, std::string_view expected, const Json *found)
{
    throw TypeError("Expected " + std::string(what) + " to be " + std::string(expected) + ", found "
                    + (found ? kindOf(*found) : std::string("nothing")));
}

std::string quoted(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

bool isInt(const Json &value)
{
    // Tested first because is_number_integer() is also true for unsigned values.
    // 9223372036854775807 passes, while 9223372036854775808 does not fit into a signed 64-bit
    // integer and is refused here, before get() could wrap it to a negative number.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max());
    return value.is_number_integer();
}

// Appends to one shared string while it recurses, so {"a":"x","b":[1,null]} becomes {a: x, b: [1,
// null]}. Strings go in without quotes or escapes, so the result cannot be parsed back. The
// recursion is as deep as the value is nested.
void appendReadable(std::string &out, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        out += value.get_ref<const std::string &>();
        return;
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : value.items()) {
            if (!first)
                out += ", ";
            first = false;
            out += key;
            out += ": ";
            appendReadable(out, member);
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto &element : value) {
            if (!first)
                out += ", ";
            first = false;
            appendReadable(out, element);
        }
        out += ']';
        return;
    }
    default:
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

/// nlohmann's parse errors end with the bytes last read ("; last read: '...'"): they could be
/// anything the user typed, so they are cut off.
std::string withoutQuotedInput(std::string_view message)
{
    // When the marker is absent, find() gives npos and the whole message is kept.
    return std::string(message.substr(0, message.find("; last read:")));
}

} // namespace

JsonObjectView::JsonObjectView(const Json &json)
    : _json(&json)
{
}

const Json *JsonObjectView::find(std::string_view key) const
{
    const auto it = _json->find(key);
    // The pointer refers into the viewed object and is valid only as long as that member stays
    // where it is.
    return it == _json->end() ? nullptr : &*it;
}

bool JsonObjectView::contains(std::string_view key) const
{
    return find(key) != nullptr;
}

// Absent and null both give no value, but a present member of another type still throws: "5" in
// quotes is an error, not an empty result.
std::optional<std::int64_t> JsonObjectView::optionalInt(std::string_view key) const
{
    const Json *value = find(key);
    if (!value || value->is_null())
        return std::nullopt;
    return requireJsonInt(*value, quoted(key));
}

std::int64_t JsonObjectView::requireInt(std::string_view key) const
{
    const Json *value = find(key);
    // Absence is handled here because requireJsonInt needs a value to refer to. A null member goes
    // on to it and is reported as "found null", an absent one as "found nothing".
    if (!value)
        typeMismatch(quoted(key), "an integer", nullptr);
    return requireJsonInt(*value, quoted(key));
}

std::optional<std::string> JsonObjectView::optionalString(std::string_view key) const
{
    const Json *value = find(key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        typeMismatch(quoted(key), "a string", value);
    return value->get<std::string>();
}

std::string JsonObjectView::requireString(std::string_view key) const
{
    const Json *value = find(key);
    // An absent member leaves `value` null, which typeMismatch accepts and reports as "found
    // nothing".
    if (!value || !value->is_string())
        typeMismatch(quoted(key), "a string", value);
    return value->get<std::string>();
}

std::optional<JsonObjectView> JsonObjectView::optionalObject(std::string_view key) const
{
    const Json *value = find(key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_object())
        typeMismatch(quoted(key), "an object", value);
    return JsonObjectView(*value);
}

JsonObjectView JsonObjectView::requireObject(std::string_view key) const
{
    const Json *value = find(key);
    if (!value || !value->is_object())
        typeMismatch(quoted(key), "an object", value);
    return JsonObjectView(*value);
}

const Json &JsonObjectView::requireList(std::string_view key) const
{
    const Json *value = find(key);
    if (!value || !value->is_array())
        typeMismatch(quoted(key), "a list", value);
    return *value;
}

std::optional<std::string> JsonObjectView::typeName() const
{
    const Json *value = find("@type");
    // Unlike the other string reads, a wrong type gives no value here instead of a TypeError, so
    // callers can probe any object.
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::string JsonObjectView::dump() const
{
    try {
        // The default error handler throws on a string that is not valid UTF-8, whereas toString()
        // copies strings unchecked.
        return _json->dump();
    } catch (const Json::exception &e) {
        throw ArgumentError(std::string("The request has no JSON form: ") + e.what());
    }
}

std::string JsonObjectView::toString() const
{
    std::string out;
    appendReadable(out, *_json);
    return out;
}

std::int64_t requireJsonInt(const Json &value, std::string_view what)
{
    if (!isInt(value))
        typeMismatch(what, "an integer", &value);
    return value.get<std::int64_t>();
}

JsonObject::JsonObject()
    : _json(Json::object())
{
}

// The parentheses matter: initialising a Json from another with braces can wrap it in a
// one-element list.
JsonObject::JsonObject(Json json)
    : _json(std::move(json))
{
    // Tests the member, because the parameter has already been moved from.
    if (!_json.is_object())
        throw TypeError("Expected a JSON object, found " + kindOf(_json));
}

JsonObject JsonObject::parse(std::string_view text)
{
    // Checked before any parsing, so oversized text costs no memory for values. Exactly 16777216
    // bytes are still accepted.
    if (text.size() > kMaxTextBytes) {
        throw FormatException("JSON text longer than " + std::to_string(kMaxTextBytes) + " bytes");
    }
    // The parser keeps its own stack, but what it builds would be copied, compared and printed
    // by recursion later: it stops at the first list or object one level too deep.
    Json json;
    try {
        json = parseJson(text, kMaxDepth);
    } catch (const JsonNestingTooDeep &) {
        throw FormatException("JSON nested deeper than " + std::to_string(kMaxDepth) + " levels");
    } catch (const Json::exception &e) {
        throw FormatException(withoutQuotedInput(e.what()));
    }
    // Valid JSON can still be the wrong kind: "[1]" ends here with "found a list".
    if (!json.is_object())
        throw FormatException("Expected a JSON object, found " + kindOf(json));
    // Filled by assignment, since the kind has just been checked and the constructor taking a Json
    // would report a mismatch as a TypeError.
    JsonObject object;
    object._json = std::move(json);
    return object;
}

JsonObject &JsonObject::set(const std::string &key, Json value)
{
    // Indexing adds a null member when the key is new, and the assignment then fills it. Members
    // of an ordered_json sit in a vector, so adding one can move the others: pointers from find()
    // and views of nested objects taken earlier must not be used afterwards.
    _json[key] = std::move(value);
    return *this;
}

} // namespace corvelle
