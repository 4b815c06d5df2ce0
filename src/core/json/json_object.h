// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelle {

/// A JSON value as TDLib and the program exchange it: keys keep their insertion order.
using Json = nlohmann::ordered_json;

/// Typed reads on a JSON object that someone else owns. Every read tests the type: a member
/// that must hold an integer, a string, a list or an object and holds anything else raises a
/// TypeError. The `optional...` reads take an absent member or null as "no value"; the
/// `require...` reads do not.
class JsonObjectView {
public:
    /// `json` must be an object and outlive the view.
    explicit JsonObjectView(const Json &json);

    bool contains(std::string_view key) const;
    std::size_t size() const { return _json->size(); }
    /// The member, or nullptr when absent.
    const Json *find(std::string_view key) const;

    std::optional<std::int64_t> optionalInt(std::string_view key) const;
    std::int64_t requireInt(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    std::string requireString(std::string_view key) const;
    std::optional<JsonObjectView> optionalObject(std::string_view key) const;
    JsonObjectView requireObject(std::string_view key) const;
    const Json &requireList(std::string_view key) const;

    /// The object's "@type" when it is a string; nothing when absent or of another type.
    std::optional<std::string> typeName() const;

    const Json &json() const { return *_json; }
    /// JSON text, keys in insertion order. Raises an ArgumentError for text that is not UTF-8.
    std::string dump() const;
    /// The readable form: {key: value, ...}, strings without quotes.
    std::string toString() const;

private:
    const Json *_json;
};

/// An integer element of a JSON list (or any JSON value); `what` names it in the TypeError.
std::int64_t requireJsonInt(const Json &value, std::string_view what);

/// A JSON object that owns its members.
class JsonObject {
public:
    JsonObject();
    /// Raises a TypeError when `json` is not an object.
    explicit JsonObject(Json json);

    /// Parses JSON text that must be strict UTF-8 and hold an object, at most `kMaxTextBytes`
    /// long and nested at most `kMaxDepth` levels (the object itself is level 1); raises a
    /// FormatException otherwise. The exception's message never quotes the text.
    static JsonObject parse(std::string_view text);

    /// Bounds on text from outside. TDLib's deepest objects (rich text inside the page blocks of
    /// an instant view) nest a few dozen levels and its largest answers (a page of messages with
    /// their link previews, a whole language pack) take a few megabytes. What lies far beyond is
    /// not TDLib: a deeper value could overflow the stack later (copies, comparisons and the text
    /// forms of a value recurse), and a larger one could exhaust memory, since the parsed value
    /// of pathological text (a list of empty lists) takes about twenty times the text's size.
    static constexpr std::size_t kMaxDepth = 100;
    static constexpr std::size_t kMaxTextBytes = std::size_t(16) << 20;

    JsonObjectView view() const { return JsonObjectView(_json); }
    operator JsonObjectView() const { return view(); }

    /// Sets a member: an existing key keeps its place, a new one goes last.
    JsonObject &set(const std::string &key, Json value);

    // The reads of JsonObjectView, for convenience.
    bool contains(std::string_view key) const { return view().contains(key); }
    std::size_t size() const { return _json.size(); }
    std::optional<std::int64_t> optionalInt(std::string_view key) const { return view().optionalInt(key); }
    std::int64_t requireInt(std::string_view key) const { return view().requireInt(key); }
    std::optional<std::string> optionalString(std::string_view key) const { return view().optionalString(key); }
    std::string requireString(std::string_view key) const { return view().requireString(key); }
    std::optional<JsonObjectView> optionalObject(std::string_view key) const { return view().optionalObject(key); }
    JsonObjectView requireObject(std::string_view key) const { return view().requireObject(key); }
    const Json &requireList(std::string_view key) const { return view().requireList(key); }
    std::optional<std::string> typeName() const { return view().typeName(); }
    std::string dump() const { return view().dump(); }
    std::string toString() const { return view().toString(); }

    const Json &json() const { return _json; }

    friend bool operator==(const JsonObject &, const JsonObject &) = default;

private:
    Json _json;
};

} // namespace corvelle
