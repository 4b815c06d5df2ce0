// SPDX-License-Identifier: GPL-3.0-or-later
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

/// The id of the `index`th message of a history, oldest first.
std::int64_t historyMessageIdAt(std::size_t index);

/// The `index`th message of a private chat's history (oldest first), as TDLib writes its "message"
/// object, complete: a text of a mixed length (a word or two up to a long post, a few per day),
/// with the entities people use (bold, italic, code, a code block, links, mentions, hashtags) at
/// TDLib's UTF-16 offsets, and emoji and Cyrillic among the words. A third are outgoing. It
/// depends only on `chatId` and `index`.
std::string historyMessage(std::int64_t chatId, std::size_t index);

/// "updateNewChat" with the private chat of that id whose history holds `historyLength` messages
/// (historyMessage): its last message is the history's newest, read, with nothing unread.
std::string readChatUpdate(std::int64_t chatId, std::size_t historyLength);

} // namespace corvelle::bench
