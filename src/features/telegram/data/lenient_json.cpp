// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/lenient_json.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace corvelle {

const Json *memberAt(const Json *object, const char *key)
{
    if (!object || !object->is_object())
        return nullptr;
    const auto found = object->find(key);
    return found != object->end() ? &*found : nullptr;
}

std::optional<std::int64_t> int64MemberAt(const Json *object, const char *key)
{
    const Json *member = memberAt(object, key);
    if (!member)
        return std::nullopt;
    if (member->is_number_integer()) {
        if (member->is_number_unsigned()
            && member->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return member->get<std::int64_t>();
    }
    if (member->is_string()) {
        const std::string &text = member->get_ref<const std::string &>();
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size() && !text.empty())
            return value;
    }
    return std::nullopt;
}

const Json *objectAt(const Json *object, const char *key)
{
    const Json *member = memberAt(object, key);
    return member && member->is_object() ? member : nullptr;
}

const std::string *stringMemberAt(const Json *object, const char *key)
{
    const Json *member = memberAt(object, key);
    return member && member->is_string() ? &member->get_ref<const std::string &>() : nullptr;
}

std::string stringAt(const Json *object, const char *key)
{
    const std::string *member = stringMemberAt(object, key);
    return member ? *member : std::string();
}

bool boolAt(const Json *object, const char *key)
{
    const Json *member = memberAt(object, key);
    return member && member->is_boolean() && member->get<bool>();
}

int intAt(const Json *object, const char *key)
{
    const Json *member = memberAt(object, key);
    if (!member || !member->is_number_integer())
        return 0;
    const auto value = member->get<std::int64_t>();
    return value >= 0 && value <= std::numeric_limits<int>::max() ? int(value) : 0;
}

} // namespace corvelle
