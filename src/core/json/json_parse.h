// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"

#include <cstddef>
#include <string_view>

namespace corvelle {

/// Parses JSON text into a Json value: the value nlohmann's `Json::parse` gives, members in the
/// order of the text and a repeated key's last value in its first place, with the library's own
/// checks (strict UTF-8, no comments, nothing after the value), in about 70% of its time on the
/// objects TDLib sends.
///
/// `Json::parse` adds each member to its object as it reads it, and `Json` keeps an object's
/// members in a vector of pairs whose key is const, which the vector cannot move when it grows:
/// every growth copies the members read so far, with everything nested in them. This parser
/// reads through the library's SAX interface instead, keeps the members of each open object in
/// a stack of movable pairs, and makes the object at its final size once it ends.
///
/// Raises the library's parse error as `Json::parse` does, and JsonNestingTooDeep as soon as a
/// list or object would lie deeper than `maxDepth` levels (the outermost value is level 1).
Json parseJson(std::string_view text, std::size_t maxDepth);

/// The list or object that made parseJson stop.
struct JsonNestingTooDeep {
    std::size_t maxDepth;
};

} // namespace corvelle
