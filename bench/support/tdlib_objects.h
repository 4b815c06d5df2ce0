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

/// The chat with the given id as TDLib writes its "chat" object, without the closing brace, so that
/// "@extra" and "@client_id" can follow.
std::string chatAnswerBody(std::int64_t chatId);

/// "updateNewChat" with the chat of the given id, as TDLib sends it in answer to "loadChats".
std::string newChatUpdate(std::int64_t chatId);

/// A burst of `count` updates about the chats `chatIds` of the main list, as a busy account gets
/// them: a new last message that moves its chat to the top ("updateChatLastMessage" with an
/// order above every earlier one: `firstOrder`, then one more for each), the chat read on
/// another device ("updateChatReadInbox") and a new title ("updateChatTitle"), in a fixed
/// pseudo-random mix that depends only on `seed`. The last update gives the chat moved to the
/// top last the title `lastTitle`, so that its arrival can be seen. Every order is above
/// `firstOrder - 1` and below `firstOrder + count`.
std::vector<std::string> chatListStorm(const std::vector<std::int64_t> &chatIds, std::size_t count,
                                       std::int64_t firstOrder, const std::string &lastTitle, std::uint32_t seed);

/// The id of the `index`th chat of the main list.
std::int64_t chatIdAt(std::size_t index);

} // namespace corvelle::bench
