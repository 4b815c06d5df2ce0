#pragma once

// TDLib objects as TDLib 1.8 writes them, for the benchmarks' stand-in library: the members and
// nesting of the real objects, with made-up but plausible values. Every object ends with
// "@client_id", as TDLib's JSON interface adds it; answers carry "@extra" just before it.

#include <cstdint>
#include <string>
#include <vector>

namespace corvelle::bench {

/// `count` updates of the kinds a signed-in client receives all the time (new messages, last
/// messages, chats, users, options, read marks, statuses...), from about 200 bytes to about
/// 20 kB, in a fixed pseudo-random mix that depends only on `seed`.
std::vector<std::string> realisticUpdates(std::size_t count, std::uint32_t seed = 1);

/// The chat with the given id as the answer to "getChat", without the closing brace, so that
/// "@extra" and "@client_id" can follow.
std::string chatAnswerBody(std::int64_t chatId);

/// The id of the `index`th chat of the main list.
std::int64_t chatIdAt(std::size_t index);

} // namespace corvelle::bench
