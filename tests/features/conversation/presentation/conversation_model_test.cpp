// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/conversation_model.h"

#include "features/avatars/presentation/avatar_cache.h"
#include "features/telegram/domain/tdlib_exception.h"

#include "support/fake_telegram_service.h"
#include "support/session_fixtures.h"
#include "support/task.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <algorithm>

namespace corvelle::testing {
namespace {

constexpr ChatId kChat = 5;
constexpr UserId kAnn = 7;
constexpr UserId kMe = 1;

TelegramMessage message(MessageId id, bool outgoing = false, std::int64_t date = 1700000000, std::string text = "hi")
{
    TelegramMessage made;
    made.id = id;
    made.chatId = kChat;
    made.sender = {MessageSender::Kind::User, outgoing ? kMe : kAnn};
    made.isOutgoing = outgoing;
    made.date = date;
    made.content = {ContentKind::Text, std::move(text)};
    return made;
}

std::vector<MessageId> idsOf(const ConversationModel &model)
{
    std::vector<MessageId> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.push_back(model.rowAt(row).message.id);
    return ids;
}

class ConversationModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TelegramChatInfo chat = mainListChat(kChat, "Ann");
        chat.lastReadInboxMessageId = lastReadInbox;
        service->apply(session_event::NewChat{chat});
        service->apply(session_event::User{TelegramUser{kAnn, "Ann", "Lee", std::nullopt}});
    }

    /// Answers the pending history request from `history` (ids, oldest first): the messages
    /// before the request's from_message_id (or from it, `inclusive`), newest first, at most
    /// `size` of them.
    void answerHistory(const std::vector<MessageId> &history, int size, bool inclusive = false)
    {
        const auto asked = service->requestsOf<telegram_request::GetChatHistory>().back();
        MessageList page;
        for (auto id = history.rbegin(); id != history.rend() && int(page.messages.size()) < size; ++id)
            if (asked.fromMessageId == 0 || *id < asked.fromMessageId || (inclusive && *id == asked.fromMessageId))
                page.messages.push_back(message(*id));
        service->answerAll<telegram_request::GetChatHistory>(page);
    }

    /// Loads the first page through `answers` and waits for the load to end.
    void open(const std::vector<MessageId> &history, int wanted = 3)
    {
        auto outcome = follow(model.loadInitial(wanted));
        while (!outcome->done) {
            ASSERT_TRUE(
                runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0 || outcome->done; }));
            if (!outcome->done)
                answerHistory(history, 50);
            drainEvents();
        }
    }

    MessageId lastReadInbox = 0;
    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    ConversationModel model{service, kChat, nullptr};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ConversationModelTest, PagesThroughTheHistoryAsTdlibGivesIt)
{
    struct Case {
        const char *name;
        int total;
        /// How many messages each answer holds at most, in turn (the last repeats).
        std::vector<int> pageSizes;
        bool inclusive;
        int wanted;
        std::size_t expectedRows;
        bool expectedStart;
    };
    const Case cases[] = {
        {"one message first, then full pages", 120, {1, 50}, false, 30, 51, false},
        {"fewer than asked each time", 20, {1, 3}, false, 10, 10, false},
        {"a short history reaches its beginning", 4, {1, 2}, false, 30, 4, true},
        {"answers that repeat the message asked from", 6, {1, 2}, true, 30, 6, true},
        {"an empty chat", 0, {50}, false, 30, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto service = std::make_shared<FakeTelegramService>();
        service->apply(session_event::NewChat{mainListChat(kChat, "Ann")});
        ConversationModel model(service, kChat, nullptr);
        std::vector<MessageId> history(std::size_t(c.total));
        for (int i = 0; i < c.total; ++i)
            history[std::size_t(i)] = 100 + i;
        auto outcome = follow(model.loadInitial(c.wanted));
        std::size_t answered = 0;
        while (!outcome->done) {
            ASSERT_TRUE(
                runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0 || outcome->done; }));
            if (outcome->done)
                break;
            const auto asked = service->requestsOf<telegram_request::GetChatHistory>().back();
            const int size = c.pageSizes[std::min(answered++, c.pageSizes.size() - 1)];
            MessageList page;
            for (auto id = history.rbegin(); id != history.rend() && int(page.messages.size()) < size; ++id)
                if (asked.fromMessageId == 0 || *id < asked.fromMessageId
                    || (c.inclusive && *id == asked.fromMessageId))
                    page.messages.push_back(message(*id));
            service->answerAll<telegram_request::GetChatHistory>(page);
        }
        EXPECT_EQ(std::size_t(model.rowCount()), c.expectedRows);
        EXPECT_EQ(model.reachedStart(), c.expectedStart);
        // Oldest first, each once, ending at the newest message.
        const auto ids = idsOf(model);
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
        if (c.total > 0) {
            EXPECT_EQ(ids.back(), history.back());
        }
        // Each ask after the first starts from the oldest message received.
        const auto asks = service->requestsOf<telegram_request::GetChatHistory>();
        EXPECT_EQ(asks.front().fromMessageId, 0);
        for (std::size_t i = 1; i < asks.size(); ++i)
            EXPECT_GT(asks[i].fromMessageId, 0);
    }
}

TEST_F(ConversationModelTest, LoadsOlderMessagesAboveUntilTheBeginning)
{
    std::vector<MessageId> history;
    for (MessageId id = 1; id <= 70; ++id)
        history.push_back(id);
    open(history, 10);
    ASSERT_EQ(model.rowCount(), 50);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    auto older = follow(model.loadOlder(50));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
    answerHistory(history, 50);
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0 || older->done; }));
    if (!older->done)
        answerHistory(history, 50);
    ASSERT_TRUE(runUntil([&] { return older->done; }));
    EXPECT_EQ(model.rowCount(), 70);
    EXPECT_TRUE(model.reachedStart());
    // The twenty older ones came in as one block at the top.
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 19);
}

TEST_F(ConversationModelTest, AHistoryThatFailedPartWayGoesOnWhenTheConnectionIsBackOrTheViewAsks)
{
    std::vector<MessageId> history;
    for (MessageId id = 1; id <= 120; ++id)
        history.push_back(id);
    const auto fail = [&] {
        service->failAll<telegram_request::GetChatHistory>(
            std::make_exception_ptr(TdlibException(500, "Request aborted")));
    };
    auto outcome = follow(model.loadInitial(30));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
    answerHistory(history, 1);
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
    fail();
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.isLoading());

    // Connecting again asks nothing; the connection ready again goes on from the oldest row.
    service->apply(session_event::Connection{ConnectionState::Connecting});
    drainEvents();
    EXPECT_EQ(service->pendingOf<telegram_request::GetChatHistory>(), 0u);
    QSignalSpy loaded(&model, &ConversationModel::olderLoaded);
    service->apply(session_event::Connection{ConnectionState::Ready});
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
    EXPECT_EQ(service->requestsOf<telegram_request::GetChatHistory>().back().fromMessageId, 120);
    answerHistory(history, 50);
    ASSERT_TRUE(runUntil([&] { return loaded.size() == 1; }));
    EXPECT_EQ(model.rowCount(), 51);
    EXPECT_EQ(loaded[0][0].toInt(), 50);

    // A failed load of older messages goes on as well; the view asking again does too.
    auto older = follow(model.loadOlder(50));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
    fail();
    ASSERT_TRUE(runUntil([&] { return older->done; }));
    auto again = follow(model.loadOlder(50));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
    answerHistory(history, 50);
    ASSERT_TRUE(runUntil([&] { return again->done; }));
    EXPECT_EQ(model.rowCount(), 101);
    // Once loaded, a new connection asks nothing more.
    service->apply(session_event::Connection{ConnectionState::Updating});
    service->apply(session_event::Connection{ConnectionState::Ready});
    drainEvents();
    EXPECT_EQ(service->pendingOf<telegram_request::GetChatHistory>(), 0u);
}

TEST_F(ConversationModelTest, OpensAtTheFirstUnreadIncomingMessage)
{
    service->apply(session_event::ChatReadInbox{kChat, 11, 2});
    ConversationModel reopened(service, kChat, nullptr);
    auto outcome = follow(reopened.loadInitial(3));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
    MessageList page;
    for (const auto &made : {message(14), message(13, true), message(12), message(11), message(10)})
        page.messages.push_back(made);
    service->answerAll<telegram_request::GetChatHistory>(page);
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0 || outcome->done; }));
    if (!outcome->done)
        service->answerAll<telegram_request::GetChatHistory>(MessageList{});
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_GE(reopened.firstUnreadRow(), 0);
    EXPECT_EQ(reopened.rowAt(reopened.firstUnreadRow()).message.id, 12);
    EXPECT_TRUE(reopened.rowAt(reopened.firstUnreadRow()).unreadLineAbove);
}

TEST_F(ConversationModelTest, ASentMessageGoesFromPendingToSentToRead)
{
    open({10, 11});
    auto sent = follow(model.send(QStringLiteral("See you")));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SendMessage>() > 0; }));
    EXPECT_EQ(service->requestsOf<telegram_request::SendMessage>().back().text, "See you");
    TelegramMessage pending = message(1000, true, 1700000100, "See you");
    pending.sendingState.kind = SendingState::Kind::Pending;
    // TDLib reports the new message before it answers the request.
    service->apply(session_event::NewMessage{pending});
    service->answerAll<telegram_request::SendMessage>(pending);
    ASSERT_TRUE(runUntil([&] { return sent->done; }));
    EXPECT_TRUE(sent->value->accepted);
    EXPECT_EQ(idsOf(model), (std::vector<MessageId>{10, 11, 1000}));
    EXPECT_EQ(model.rowAt(2).mark, DeliveryMark::Pending);

    service->apply(session_event::MessageSendSucceeded{message(12, true, 1700000100, "See you"), 1000});
    EXPECT_EQ(idsOf(model), (std::vector<MessageId>{10, 11, 12}));
    EXPECT_EQ(model.rowAt(2).mark, DeliveryMark::Sent);
    service->apply(session_event::ChatReadOutbox{kChat, 12});
    EXPECT_EQ(model.rowAt(2).mark, DeliveryMark::Read);
    EXPECT_EQ(model.data(model.index(2), Qt::AccessibleTextRole).toString(), QStringLiteral("You, 03:45: See you"))
        << "sent at 1700000100, 22:15 UTC; the tests' time zone is India's (test_main.cpp)";
}

TEST_F(ConversationModelTest, ASentMessageMovesToItsLastingPlaceWhereLaterChangesFindIt)
{
    // TDLib numbers a message being sent after the newest it knows; another's message that comes
    // meanwhile sorts after it, and the lasting id after both.
    open({10, 11});
    TelegramMessage pending = message(20, true, 1700000100, "Mine");
    pending.sendingState.kind = SendingState::Kind::Pending;
    service->apply(session_event::NewMessage{pending});
    service->apply(session_event::NewMessage{message(30, false, 1700000110, "Theirs")});
    ASSERT_EQ(idsOf(model), (std::vector<MessageId>{10, 11, 20, 30}));
    const QPersistentModelIndex mine = model.index(2);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    service->apply(session_event::MessageSendSucceeded{message(40, true, 1700000100, "Mine"), 20});
    EXPECT_EQ(idsOf(model), (std::vector<MessageId>{10, 11, 30, 40}));
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(removed.size(), 0) << "a move keeps the view's current row";
    EXPECT_EQ(mine.row(), 3);
    // Both are found by id afterwards: an edit of one and the deletion of the other apply.
    service->apply(session_event::MessageContentChanged{kChat, 40, {ContentKind::Text, "Mine, edited"}});
    service->apply(session_event::MessagesDeleted{kChat, {30}, true, false});
    EXPECT_EQ(idsOf(model), (std::vector<MessageId>{10, 11, 40}));
    EXPECT_EQ(model.rowAt(2).message.content.text, "Mine, edited");
}

TEST_F(ConversationModelTest, AReaderHearsWhoWroteEachMessageByName)
{
    // In a one-to-one chat no name stands above the bubbles, but a reader still hears one.
    open({10});
    TelegramMessage unknown = message(11);
    unknown.sender = {MessageSender::Kind::User, 99}; // not (yet) known to the session
    service->apply(session_event::NewMessage{unknown});
    service->apply(session_event::NewMessage{message(12, true)});
    const auto spoken = [&](int row) {
        return model.data(model.index(row), Qt::AccessibleTextRole).toString().section(QStringLiteral(", "), 0, 0);
    };
    EXPECT_EQ(spoken(0), QStringLiteral("Ann Lee"));
    EXPECT_EQ(spoken(1), QStringLiteral("Ann")) << "the chat's title stands in for an unknown sender";
    EXPECT_EQ(spoken(2), QStringLiteral("You"));
}

TEST_F(ConversationModelTest, AFailedSendKeepsTheMessageWithItsErrorUntilRetried)
{
    open({10});
    TelegramMessage pending = message(1000, true);
    pending.sendingState.kind = SendingState::Kind::Pending;
    service->apply(session_event::NewMessage{pending});
    TelegramMessage failed = message(1001, true);
    failed.sendingState = {SendingState::Kind::Failed, 400, "CHAT_WRITE_FORBIDDEN", true};
    service->apply(session_event::MessageSendFailed{failed, 1000});
    EXPECT_EQ(idsOf(model), (std::vector<MessageId>{10, 1001}));
    EXPECT_EQ(model.rowAt(1).mark, DeliveryMark::Failed);

    model.retry(1001);
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::ResendMessages>() > 0; }));
    EXPECT_EQ(service->requestsOf<telegram_request::ResendMessages>().back().messageIds,
              (std::vector<MessageId>{1001}));
    // Answered, so that no request outlives the test.
    service->answerAll<telegram_request::ResendMessages>(MessageList{});
}

TEST_F(ConversationModelTest, RefusesBlankTooLongAndRejectedTexts)
{
    open({10});
    auto blank = awaitTask(model.send(QStringLiteral("  \n ")));
    EXPECT_FALSE(blank.value->accepted);
    EXPECT_TRUE(blank.value->problem.isEmpty());

    service->apply(session_event::MessageTextLengthMax{5});
    auto tooLong = awaitTask(model.send(QStringLiteral("abcdef")));
    EXPECT_FALSE(tooLong.value->accepted);
    EXPECT_EQ(tooLong.value->problem, QStringLiteral("The message is too long: 6 characters of at most 5."));
    EXPECT_TRUE(service->requestsOf<telegram_request::SendMessage>().empty()) << "refused before sending";

    auto rejected = follow(model.send(QStringLiteral("abc")));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SendMessage>() > 0; }));
    service->failAll<telegram_request::SendMessage>(
        std::make_exception_ptr(TdlibException(403, "CHAT_WRITE_FORBIDDEN", TelegramRejection::WriteForbidden)));
    ASSERT_TRUE(runUntil([&] { return rejected->done; }));
    EXPECT_FALSE(rejected->value->accepted);
    EXPECT_EQ(rejected->value->problem, QStringLiteral("You can't send messages in this chat."));

    // TDLib says a 406 must not be shown: the text is kept, and nothing is said.
    auto hidden = follow(model.send(QStringLiteral("abc")));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SendMessage>() > 0; }));
    service->failAll<telegram_request::SendMessage>(
        std::make_exception_ptr(TdlibException(406, "CHAT_RESTRICTED", TelegramRejection::NotToBeShown)));
    ASSERT_TRUE(runUntil([&] { return hidden->done; }));
    EXPECT_FALSE(hidden->value->accepted);
    EXPECT_EQ(hidden->value->problem, QString());
}

TEST_F(ConversationModelTest, ALongTextGoesAsSeveralMessagesInOrderAndWhatFailsStaysToSend)
{
    open({10});
    service->apply(session_event::MessageTextLengthMax{12});
    const auto texts = [&] {
        std::vector<std::string> sent;
        for (const auto &request : service->requestsOf<telegram_request::SendMessage>())
            sent.push_back(request.text);
        return sent;
    };
    auto whole = follow(model.send(QStringLiteral("See you at\nseven by the old bridge")));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SendMessage>() > 0; }));
    EXPECT_THAT(texts(), ::testing::ElementsAre("See you at")) << "the next part waits for TDLib to take this one";
    for (int part = 0; part < 3; ++part) {
        ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SendMessage>() > 0; }));
        service->answerAll<telegram_request::SendMessage>(message(100 + part, true));
    }
    ASSERT_TRUE(runUntil([&] { return whole->done; }));
    EXPECT_TRUE(whole->value->accepted);
    EXPECT_THAT(texts(), ::testing::ElementsAre("See you at", "seven by the", "old bridge"));

    // The second part refused: the first went, the rest stays to send, with the reason.
    auto refused = follow(model.send(QStringLiteral("aaaa bbbb cccc dddd")));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SendMessage>() > 0; }));
    service->answerAll<telegram_request::SendMessage>(message(200, true));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SendMessage>() > 0; }));
    service->failAll<telegram_request::SendMessage>(
        std::make_exception_ptr(TdlibException(403, "CHAT_WRITE_FORBIDDEN", TelegramRejection::WriteForbidden)));
    ASSERT_TRUE(runUntil([&] { return refused->done; }));
    EXPECT_FALSE(refused->value->accepted);
    EXPECT_EQ(refused->value->unsent, QStringLiteral("cccc dddd"));
    EXPECT_EQ(refused->value->problem, QStringLiteral("You can't send messages in this chat."));
}

TEST_F(ConversationModelTest, DeletionsDropOnlyMessagesThatAreGone)
{
    struct Case {
        const char *name;
        bool isPermanent;
        bool fromCache;
        std::vector<MessageId> expected;
    };
    const Case cases[] = {
        {"deleted by a user", true, false, {10, 12}},
        {"no longer accessible", false, false, {10, 12}},
        {"dropped only from TDLib's cache", false, true, {10, 11, 12}},
    };
    open({10, 11, 12});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConversationModel shown(service, kChat, nullptr);
        auto outcome = follow(shown.loadInitial(3));
        ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
        answerHistory({10, 11, 12}, 50);
        ASSERT_TRUE(
            runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0 || outcome->done; }));
        if (!outcome->done)
            answerHistory({10, 11, 12}, 50);
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        service->apply(session_event::MessagesDeleted{kChat, {11, 99}, c.isPermanent, c.fromCache});
        EXPECT_EQ(idsOf(shown), c.expected);
    }
}

TEST_F(ConversationModelTest, FollowsNewMessagesEditsAndContentChanges)
{
    service->apply(session_event::NewMessage{message(9)});
    open({10, 11});
    EXPECT_EQ(idsOf(model), (std::vector<MessageId>{10, 11})) << "a message before the history loaded waits for it";
    QSignalSpy appended(&model, &ConversationModel::messageAppended);
    service->apply(session_event::NewMessage{message(12)});
    ASSERT_EQ(appended.size(), 1);
    EXPECT_EQ(appended[0][0].toInt(), 2);
    EXPECT_TRUE(appended[0][1].toBool());
    // Another chat's message goes elsewhere.
    TelegramMessage elsewhere = message(13);
    elsewhere.chatId = kChat + 1;
    service->apply(session_event::NewChat{mainListChat(kChat + 1, "Bob")});
    service->apply(session_event::NewMessage{elsewhere});
    EXPECT_EQ(model.rowCount(), 3);

    service->apply(session_event::MessageContentChanged{kChat, 11, {ContentKind::Text, "changed"}});
    service->apply(session_event::MessageEdited{kChat, 11, 1700000500});
    EXPECT_EQ(model.rowAt(1).message.content.text, "changed");
    EXPECT_EQ(model.rowAt(1).message.editDate, 1700000500);
    EXPECT_EQ(model.data(model.index(1), Qt::AccessibleTextRole).toString().section(QStringLiteral(": "), 1),
              QStringLiteral("changed"));
}

/// Whether each row joins the one above, and whether the one below joins it, in row order.
std::pair<std::vector<bool>, std::vector<bool>> groupingOf(const ConversationModel &model)
{
    std::pair<std::vector<bool>, std::vector<bool>> flags;
    for (int row = 0; row < model.rowCount(); ++row) {
        flags.first.push_back(model.rowAt(row).joinsAbove);
        flags.second.push_back(model.rowAt(row).joinsBelow);
    }
    return flags;
}

TEST_F(ConversationModelTest, GroupsConsecutiveMessagesOfOneSenderWithinMinutes)
{
    const std::int64_t start = 1700000000;
    const auto at = [&](MessageId id, bool outgoing, int minutes) {
        return message(id, outgoing, start + minutes * 60);
    };
    // Ann twice within minutes and a third time four minutes later; the user; Ann; Ann twelve
    // minutes later, and once more a minute after.
    const MessageList history{{at(7, false, 21), at(6, false, 20), at(5, false, 8), at(4, true, 7), at(3, false, 6),
                               at(2, false, 2), at(1, false, 0)}};
    const auto load = [&](ConversationModel &shown) {
        auto outcome = follow(shown.loadInitial(7));
        ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
        service->answerAll<telegram_request::GetChatHistory>(history);
        ASSERT_TRUE(
            runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0 || outcome->done; }));
        if (!outcome->done)
            service->answerAll<telegram_request::GetChatHistory>(MessageList{});
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    };
    load(model);
    using Flags = std::vector<bool>;
    EXPECT_EQ(groupingOf(model).first, (Flags{false, true, true, false, false, false, true}));
    EXPECT_EQ(groupingOf(model).second, (Flags{true, true, false, false, false, true, false}));

    // Without the middle one, the third stands six minutes after the first: a group of its own.
    service->apply(session_event::MessagesDeleted{kChat, {2}, true, false});
    EXPECT_EQ(groupingOf(model).first, (Flags{false, false, false, false, false, true}));
    EXPECT_EQ(groupingOf(model).second, (Flags{false, false, false, false, true, false}));
    // A new message a minute later joins the last group, whose last message it becomes.
    service->apply(session_event::NewMessage{at(8, false, 22)});
    EXPECT_EQ(groupingOf(model).first.back(), true);
    EXPECT_EQ(groupingOf(model).second, (Flags{false, false, false, false, true, true, false}));
    // Gone again, the group ends where it ended.
    service->apply(session_event::MessagesDeleted{kChat, {8}, true, false});
    EXPECT_EQ(groupingOf(model).second.back(), false);

    // "Unread messages" splits a group: the first unread message starts one.
    service->apply(session_event::ChatReadInbox{kChat, 2, 5});
    ConversationModel reopened(service, kChat, nullptr);
    load(reopened);
    ASSERT_EQ(reopened.rowAt(2).message.id, 3);
    EXPECT_TRUE(reopened.rowAt(2).unreadLineAbove);
    EXPECT_EQ(groupingOf(reopened).first, (Flags{false, true, false, false, false, false, true}));
    EXPECT_EQ(groupingOf(reopened).second, (Flags{true, false, false, false, false, true, false}));
}

TEST(ConversationGroupSenders, AreNamedAndPicturedAsTheSessionLearnsOfThem)
{
    auto service = std::make_shared<FakeTelegramService>();
    TelegramChatInfo group = mainListChat(kChat, "Project");
    group.kind = ChatKind::Supergroup;
    service->apply(session_event::NewChat{group});
    service->apply(session_event::User{TelegramUser{kAnn, "Ann", "", ProfilePhoto{31, std::nullopt}}});
    ConversationModel model(service, kChat, std::make_shared<AvatarCache>(service));
    auto outcome = follow(model.loadInitial(2));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
    service->answerAll<telegram_request::GetChatHistory>(MessageList{{message(2), message(1, true)}});
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0 || outcome->done; }));
    if (!outcome->done)
        service->answerAll<telegram_request::GetChatHistory>(MessageList{});
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));

    const MessageRow &theirs = model.rowAt(1);
    EXPECT_EQ(theirs.senderName, QStringLiteral("Ann"));
    EXPECT_TRUE(theirs.showAvatar);
    EXPECT_TRUE(theirs.avatar.isNull()) << "no photo until it is downloaded";
    EXPECT_TRUE(model.rowAt(0).senderName.isEmpty()) << "one's own messages carry no name";
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::DownloadFile>() > 0; }));
    EXPECT_EQ(service->requestsOf<telegram_request::DownloadFile>().size(), 1u);

    QTemporaryDir folder;
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    const QString path = folder.filePath(QStringLiteral("ann.png"));
    ASSERT_TRUE(green.save(path));
    service->apply(session_event::File{TelegramFile{31, 100, path.toStdString(), false, true}});
    EXPECT_FALSE(model.rowAt(1).avatar.isNull());
    service->apply(session_event::User{TelegramUser{kAnn, "Ann", "Lee", ProfilePhoto{31, std::nullopt}}});
    EXPECT_EQ(model.rowAt(1).senderName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(service->requestsOf<telegram_request::DownloadFile>().size(), 1u) << "each photo is asked for once";
    service->answerAll<telegram_request::DownloadFile>(Accepted{});
}

TEST(ConversationDateLines, MarkEachDayInTheReadersTimeZone)
{
    // 2023-11-14 22:30 UTC and 2023-11-15 00:30 UTC: one day apart in UTC, the same day five
    // hours west, and the next day's and the one after's at UTC+2.
    const std::int64_t lateEvening = 1699999800;
    const std::int64_t afterMidnight = lateEvening + 2 * 3600;
    struct Case {
        const char *name;
        QTimeZone zone;
        QDateTime now;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"UTC, read the next day",
         QTimeZone::utc(),
         QDateTime(QDate(2023, 11, 15), QTime(9, 0), QTimeZone::utc()),
         {QStringLiteral("Yesterday"), QStringLiteral("Today")}},
        {"five hours west: one day",
         QTimeZone(-5 * 3600),
         QDateTime(QDate(2023, 11, 20), QTime(9, 0), QTimeZone(-5 * 3600)),
         {QStringLiteral("14 November"), QString()}},
        {"two hours east, read a year later",
         QTimeZone(2 * 3600),
         QDateTime(QDate(2024, 11, 20), QTime(9, 0), QTimeZone(2 * 3600)),
         {QStringLiteral("15 November 2023"), QString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto service = std::make_shared<FakeTelegramService>();
        service->apply(session_event::NewChat{mainListChat(kChat, "Ann")});
        ConversationModel model(service, kChat, nullptr, {[now = c.now] { return now; }, c.zone});
        auto outcome = follow(model.loadInitial(2));
        ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
        service->answerAll<telegram_request::GetChatHistory>(
            MessageList{{message(2, false, afterMidnight), message(1, false, lateEvening)}});
        ASSERT_TRUE(
            runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0 || outcome->done; }));
        if (!outcome->done)
            service->answerAll<telegram_request::GetChatHistory>(MessageList{});
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        ASSERT_EQ(model.rowCount(), 2);
        EXPECT_EQ(model.rowAt(0).dateLine, c.expected[0]);
        EXPECT_EQ(model.rowAt(1).dateLine, c.expected[1]);
    }
}

TEST(ConversationModelRetry, AFailedMessageMayBeSentAgainOnlyWhenTdlibsWaitIsOverAndNothingElseIsAsked)
{
    auto service = std::make_shared<FakeTelegramService>();
    service->apply(session_event::NewChat{mainListChat(kChat, "Ann")});
    QDateTime now(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    ConversationModel model(service, kChat, nullptr, {[&now] { return now; }, QTimeZone::utc()});
    auto outcome = follow(model.loadInitial(1));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0; }));
    service->answerAll<telegram_request::GetChatHistory>(MessageList{{message(10)}});
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::GetChatHistory>() > 0 || outcome->done; }));
    if (!outcome->done)
        service->answerAll<telegram_request::GetChatHistory>(MessageList{});
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));

    const auto fail = [&](MessageId id, SendingState state) {
        TelegramMessage pending = message(id - 1, true);
        pending.sendingState.kind = SendingState::Kind::Pending;
        service->apply(session_event::NewMessage{pending});
        TelegramMessage failed = message(id, true);
        state.kind = SendingState::Kind::Failed;
        failed.sendingState = std::move(state);
        service->apply(session_event::MessageSendFailed{failed, id - 1});
        return model.rowOf(id);
    };
    SendingState slow{SendingState::Kind::Failed, 429, "SLOWMODE_WAIT_30", true, TelegramRejection::SlowMode, 30};
    slow.retryAfterSeconds = 29.2;
    const int waiting = fail(1001, slow);
    ASSERT_GE(waiting, 0);
    EXPECT_EQ(model.retryWait(1001), 30);
    EXPECT_EQ(model.rowAt(waiting).failureText,
              QStringLiteral("Not sent: slow mode is on in this chat. Can be sent again at 12:00:30."));
    model.retry(1001);
    now = now.addSecs(10);
    EXPECT_EQ(model.retryWait(1001), 20) << "the wait counts down from when TDLib reported it";
    // Filling the row again (the sender's name changed, say) keeps the moment.
    service->apply(session_event::User{TelegramUser{kMe, "Me", "Again", std::nullopt}});
    EXPECT_EQ(model.retryWait(1001), 20);
    now = now.addSecs(20);
    EXPECT_EQ(model.retryWait(1001), 0);
    model.retry(1001);

    SendingState otherSender{SendingState::Kind::Failed, 400, "SEND_AS_PEER_INVALID", true};
    otherSender.needAnotherSender = true;
    SendingState paid{SendingState::Kind::Failed, 400, "ALLOW_PAYMENT_REQUIRED_5", true};
    paid.requiredPaidStarCount = 5;
    SendingState dropReply{SendingState::Kind::Failed, 400, "REPLY_MESSAGE_ID_INVALID", true};
    dropReply.needDropReply = true;
    ASSERT_GE(fail(1003, otherSender), 0);
    ASSERT_GE(fail(1005, paid), 0);
    ASSERT_GE(fail(1007, dropReply), 0);
    EXPECT_EQ(model.retryWait(1003), std::nullopt);
    EXPECT_EQ(model.retryWait(1005), std::nullopt);
    EXPECT_EQ(model.rowAt(model.rowOf(1005)).failureText,
              QStringLiteral("Not sent: each message to this chat costs 5 Stars."));
    EXPECT_EQ(model.retryWait(1007), 0) << "a resend drops the reply by itself";
    model.retry(1003);
    model.retry(1005);

    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::ResendMessages>() > 0; }));
    drainEvents();
    const auto resent = service->requestsOf<telegram_request::ResendMessages>();
    ASSERT_EQ(resent.size(), 1u) << "only the retry after the wait went out";
    EXPECT_EQ(resent[0].messageIds, (std::vector<MessageId>{1001}));
    service->answerAll<telegram_request::ResendMessages>(MessageList{});
}

} // namespace
} // namespace corvelle::testing
