// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvelle {

// Lenient reads of what TDLib sends, for what a screen only shows: a member that is missing or of
// another kind than expected reads as nothing (a null pointer, an empty string, false, 0), never
// as an error. `object` may itself be null or not an object.

/// The member at `key`, of whatever type, or null.
const Json *memberAt(const Json *object, const char *key);
/// A 64-bit integer member. TDLib writes its int64 values (a position's order, a photo's id) as
/// decimal strings and its smaller ones as numbers; both read, anything else reads as nothing.
std::optional<std::int64_t> int64MemberAt(const Json *object, const char *key);
/// The object at `key`, or null.
const Json *objectAt(const Json *object, const char *key);
/// The string at `key`, or null.
const std::string *stringMemberAt(const Json *object, const char *key);
/// The string at `key`, or empty.
std::string stringAt(const Json *object, const char *key);
/// The boolean at `key`; false unless it is true.
bool boolAt(const Json *object, const char *key);
/// The integer at `key` when it fits an int and is not negative; 0 otherwise.
int intAt(const Json *object, const char *key);

} // namespace corvelle
