// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/json/json_parse.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvelle {

namespace {

/// A list or object whose end has not been read yet.
struct Open {
    std::size_t first; ///< where its members start on the stack
    bool isObject;
};

/// The builder's stacks. Each thread keeps its own between parses, so that their memory is taken
/// once rather than grown again for every object (the receive thread parses everything TDLib
/// sends, and large blocks taken anew while the main thread frees what it was sent made the
/// allocator sort its free lists over and over); a parse of unusual size gives it back.
struct Stacks {
    std::vector<std::pair<std::string, Json>> items;
    std::vector<Open> open;

    static constexpr std::size_t kKeptItems = 4096;

    /// Leaves both empty, and small unless they are small already.
    void reset()
    {
        items.clear();
        open.clear();
        if (items.capacity() > kKeptItems)
            std::vector<std::pair<std::string, Json>>().swap(items);
        if (open.capacity() > kKeptItems)
            std::vector<Open>().swap(open);
    }
};

/// Builds the value from the parser's events. Every value read goes onto one stack of (key,
/// value) pairs, whose keys are empty inside lists; an object or list that ends takes its
/// members off the top of the stack and goes onto it in their place.
class Builder {
public:
    Builder(std::size_t maxDepth, Stacks &stacks)
        : _maxDepth(maxDepth)
        , _items(stacks.items)
        , _openStack(stacks.open)
    {
    }

    Json result() { return std::move(_root); }

    bool null() { return _value(nullptr); }
    bool boolean(bool v) { return _value(v); }
    bool number_integer(Json::number_integer_t v) { return _value(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return _value(v); }
    bool number_float(Json::number_float_t v, const std::string &) { return _value(v); }
    bool string(std::string &v) { return _value(std::move(v)); }
    bool binary(Json::binary_t &v) { return _value(Json::binary(std::move(v))); }

    bool start_object(std::size_t) { return _open(true); }
    bool start_array(std::size_t) { return _open(false); }

    bool key(std::string &k)
    {
        // The value that follows takes this place.
        _items.emplace_back(std::move(k), nullptr);
        return true;
    }

    bool end_object()
    {
        const std::size_t first = _close();
        Json object(Json::value_t::object);
        auto &members = object.get_ref<Json::object_t &>();
        members.reserve(_items.size() - first);
        const auto begin = _items.begin() + std::ptrdiff_t(first);
        if (_items.size() - first <= kScannedMembers)
            _addMembersScanning(members, begin, _items.end());
        else
            _addMembersIndexed(members, begin, _items.end());
        _items.resize(first);
        return _value(std::move(object));
    }

    bool end_array()
    {
        const std::size_t first = _close();
        Json array(Json::value_t::array);
        auto &elements = array.get_ref<Json::array_t &>();
        elements.reserve(_items.size() - first);
        for (auto item = _items.begin() + std::ptrdiff_t(first); item != _items.end(); ++item)
            elements.push_back(std::move(item->second));
        _items.resize(first);
        return _value(std::move(array));
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
    {
        // What Json::parse throws for the same text.
        throw error;
    }

private:
    using Items = std::vector<std::pair<std::string, Json>>;

    /// Up to this many members, a repeated key is looked for among those before it: for the
    /// small objects that are nearly all TDLib sends, that beats any index.
    static constexpr std::size_t kScannedMembers = 16;

    // Both keep a repeated key in its first place with its last value, as Json::parse does.

    static void _addMembersScanning(Json::object_t &members, Items::iterator item, Items::iterator end)
    {
        for (; item != end; ++item) {
            const auto same = std::find_if(members.begin(), members.end(),
                                           [&](const auto &member) { return member.first == item->first; });
            if (same != members.end())
                same->second = std::move(item->second);
            else
                members.emplace_back(std::move(item->first), std::move(item->second));
        }
    }

    /// In time linear in the members, however many there are. The index's keys view the
    /// members' own keys, which stay where they are: the members were reserved in full.
    static void _addMembersIndexed(Json::object_t &members, Items::iterator item, Items::iterator end)
    {
        std::unordered_map<std::string_view, std::size_t> index;
        index.reserve(std::size_t(end - item));
        for (; item != end; ++item) {
            const auto same = index.find(item->first);
            if (same != index.end()) {
                (members.begin() + std::ptrdiff_t(same->second))->second = std::move(item->second);
            } else {
                members.emplace_back(std::move(item->first), std::move(item->second));
                index.emplace(members.back().first, members.size() - 1);
            }
        }
    }

    bool _open(bool isObject)
    {
        if (_openStack.size() >= _maxDepth)
            throw JsonNestingTooDeep{_maxDepth};
        _openStack.push_back({_items.size(), isObject});
        return true;
    }

    std::size_t _close()
    {
        const std::size_t first = _openStack.back().first;
        _openStack.pop_back();
        return first;
    }

    bool _value(Json v)
    {
        if (_openStack.empty())
            _root = std::move(v);
        else if (_openStack.back().isObject)
            _items.back().second = std::move(v);
        else
            _items.emplace_back(std::string(), std::move(v));
        return true;
    }

    std::size_t _maxDepth;
    std::vector<std::pair<std::string, Json>> &_items;
    std::vector<Open> &_openStack;
    Json _root;
};

} // namespace

Json parseJson(std::string_view text, std::size_t maxDepth)
{
    thread_local Stacks stacks;
    // Emptied on the way out, errors included, so that nothing read stays alive in them.
    struct Reset {
        Stacks &stacks;
        ~Reset() { stacks.reset(); }
    } reset{stacks};
    Builder builder(maxDepth, stacks);
    Json::sax_parse(text.begin(), text.end(), &builder);
    return builder.result();
}

} // namespace corvelle
