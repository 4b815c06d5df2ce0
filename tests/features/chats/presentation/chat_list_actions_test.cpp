// SPDX-License-Identifier: GPL-3.0-or-later
// A chat row's menu and shortcuts on the chat list screen: the request each action sends, that the
// row changes only once TDLib's update comes, the question before a chat is deleted or left, and
// TDLib's refusals in words.
#include "features/chats/presentation/chat_list_actions.h"
#include "features/chats/presentation/chat_list_model.h"

#include "core/ui/message_dialog.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/app_harness.h"
#include "support/event_loop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

/// The chat list at "/main" with three chats: Ann (private, 3 unread with a mention, marked as
/// unread, a sound of her own), the Book club (a group) and the News (a channel).
class ChatListActionsTest : public ::testing::Test {
protected:
    static constexpr ChatId kAnn = 11;
    static constexpr ChatId kClub = -22;
    static constexpr ChatId kNews = -1000033;

    ChatListActionsTest()
        : app(AppHarness::Options{.initialRoute = QStringLiteral("/main"), .service = service})
    {
        TelegramChatInfo ann;
        ann.id = kAnn;
        ann.title = "Ann";
        ann.kind = ChatKind::Private;
        ann.unreadCount = 3;
        ann.unreadMentionCount = 1;
        ann.isMarkedAsUnread = true;
        ann.notificationSettings.useDefaultSound = false;
        ann.notificationSettings.soundId = 77;
        ann.lastMessage = TelegramMessage{.id = 905, .chatId = kAnn, .content = {ContentKind::Text, "Hi"}};
        add(ann, 300);
        TelegramChatInfo club;
        club.id = kClub;
        club.title = "Book club";
        club.kind = ChatKind::BasicGroup;
        add(club, 200);
        TelegramChatInfo news;
        news.id = kNews;
        news.title = "News";
        news.kind = ChatKind::Channel;
        add(news, 100);
        service->answerAll<telegram_request::LoadChats>(ChatsLoaded::All);
        app.settle();
        QApplication::setActiveWindow(app.window.get());
        list()->setFocus();
        app.settle();
    }

    void add(TelegramChatInfo chat, std::int64_t order)
    {
        chat.positions = {ChatPosition{ChatListRef::main(), order}};
        service->apply(session_event::NewChat{std::move(chat)});
    }

    QListView *list() { return app.find<QListView>(QStringLiteral("Chats")); }
    QModelIndex rowOf(ChatId chat)
    {
        auto *model = static_cast<ChatListModel *>(list()->model());
        return model->index(model->rowOf(chat), 0);
    }

    /// Makes the chat's row current and presses `key` on the list, as the user would.
    void press(ChatId chat, QKeyCombination key)
    {
        list()->setCurrentIndex(rowOf(chat));
        QTest::keyClick(list(), key.key(), key.keyboardModifiers());
        app.settle();
    }

    /// The menu that is open, or null.
    static QMenu *openMenu() { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }

    static QStringList textsOf(QMenu *menu)
    {
        QStringList texts;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        return texts;
    }

    /// Chooses the open menu's item of that text with the keyboard (Enter, or Right for a
    /// submenu, which then becomes the open menu).
    void choose(const QString &text)
    {
        QMenu *menu = openMenu();
        ASSERT_NE(menu, nullptr) << "no menu is open";
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == text)
                chosen = action;
        ASSERT_NE(chosen, nullptr) << text.toStdString() << " is not among " << textsOf(menu).join(", ").toStdString();
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, chosen->menu() ? Qt::Key_Right : Qt::Key_Return);
        app.settle();
    }

    /// The notice or question on show, or null.
    static MessageDialog *dialog() { return qobject_cast<MessageDialog *>(QApplication::activeModalWidget()); }

    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    AppHarness app;
};

TEST_F(ChatListActionsTest, TheMenuKeyAndShiftF10OpenTheCurrentRowsMenuNamedForTheChat)
{
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::SHIFT | Qt::Key_F10)}) {
        press(kClub, key);
        QMenu *menu = openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->accessibleName(), "Book club");
        EXPECT_EQ(textsOf(menu),
                  (QStringList{"Mute", "Pin", "Archive", "Mark as unread", "Mark all as read", "Leave group…"}));
        menu->close();
        app.settle();
    }
    press(kAnn, Qt::Key_Menu);
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_EQ(textsOf(openMenu()).value(3), "Mark as read");
    EXPECT_EQ(textsOf(openMenu()).last(), "Delete chat…");
    openMenu()->close();
    press(kNews, Qt::Key_Menu);
    EXPECT_EQ(textsOf(openMenu()).last(), "Leave channel…");
    openMenu()->close();
}

TEST_F(ChatListActionsTest, MutingKeepsTheChatsOtherSettingsAndShowsOnlyOnceTdlibSaysSo)
{
    const struct {
        const char *choice;
        std::int32_t muteFor;
    } choices[] = {{"For 1 hour", 3600}, {"For 8 hours", 8 * 3600}, {"For 2 days", 2 * 86400}, {"Forever", 2147483647}};
    for (const auto &c : choices) {
        press(kAnn, Qt::Key_Menu);
        choose("Mute");
        choose(c.choice);
        const auto sent = service->requestsOf<telegram_request::SetChatNotificationSettings>();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().chatId, kAnn);
        ChatNotificationSettings expected;
        expected.useDefaultMuteFor = false;
        expected.muteFor = c.muteFor;
        expected.useDefaultSound = false;
        expected.soundId = 77;
        EXPECT_EQ(sent.back().settings, expected) << c.choice;
    }
    service->answerAll<telegram_request::SetChatNotificationSettings>(Accepted{});
    app.settle();
    EXPECT_FALSE(rowOf(kAnn).data(ChatListModel::MutedRole).toBool()) << "no row changes before TDLib's update";

    service->publish(JsonObject(Json{{"@type", "updateChatNotificationSettings"},
                                     {"chat_id", kAnn},
                                     {"notification_settings",
                                      {{"@type", "chatNotificationSettings"},
                                       {"use_default_mute_for", false},
                                       {"mute_for", 3600},
                                       {"use_default_sound", false},
                                       {"sound_id", "77"}}}}));
    app.settle();
    EXPECT_TRUE(rowOf(kAnn).data(ChatListModel::MutedRole).toBool());

    // Muted now, the menu unmutes, and so does Ctrl+M.
    press(kAnn, Qt::Key_Menu);
    choose("Unmute");
    press(kAnn, Qt::CTRL | Qt::Key_M);
    const auto sent = service->requestsOf<telegram_request::SetChatNotificationSettings>();
    ASSERT_EQ(sent.size(), 6u);
    for (std::size_t at : {4u, 5u}) {
        EXPECT_FALSE(sent[at].settings.useDefaultMuteFor);
        EXPECT_EQ(sent[at].settings.muteFor, 0);
        EXPECT_EQ(sent[at].settings.soundId, 77);
    }
}

TEST_F(ChatListActionsTest, PinningAndArchivingSendTheListAndTheRowMovesWithTdlibsUpdate)
{
    press(kNews, Qt::Key_Menu);
    choose("Pin");
    const auto pins = service->requestsOf<telegram_request::ToggleChatIsPinned>();
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].list, ChatListRef::main());
    EXPECT_EQ(pins[0].chatId, kNews);
    EXPECT_TRUE(pins[0].isPinned);
    service->answerAll<telegram_request::ToggleChatIsPinned>(Accepted{});
    app.settle();
    EXPECT_EQ(rowOf(kNews).row(), 2) << "the row stays until TDLib moves it";
    service->publish(JsonObject(Json{
        {"@type", "updateChatPosition"},
        {"chat_id", kNews},
        {"position",
         {{"@type", "chatPosition"}, {"list", {{"@type", "chatListMain"}}}, {"order", "900"}, {"is_pinned", true}}}}));
    app.settle();
    EXPECT_EQ(rowOf(kNews).row(), 0);
    EXPECT_TRUE(rowOf(kNews).data(ChatListModel::PinnedRole).toBool());
    press(kNews, Qt::CTRL | Qt::Key_P);
    ASSERT_EQ(service->requestsOf<telegram_request::ToggleChatIsPinned>().size(), 2u);
    EXPECT_FALSE(service->requestsOf<telegram_request::ToggleChatIsPinned>()[1].isPinned);

    press(kClub, Qt::CTRL | Qt::Key_E);
    const auto moves = service->requestsOf<telegram_request::AddChatToList>();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].chatId, kClub);
    EXPECT_EQ(moves[0].list, ChatListRef::archive());
    service->answerAll<telegram_request::AddChatToList>(Accepted{});
    app.settle();
    EXPECT_GE(rowOf(kClub).row(), 0) << "the row stays until TDLib moves it";
    service->publish(JsonObject(Json{
        {"@type", "updateChatPosition"},
        {"chat_id", kClub},
        {"position",
         {{"@type", "chatPosition"}, {"list", {{"@type", "chatListMain"}}}, {"order", "0"}, {"is_pinned", false}}}}));
    app.settle();
    EXPECT_FALSE(rowOf(kClub).isValid());
}

TEST_F(ChatListActionsTest, ARefusalShowsTdlibsWordsButNotOneThatTdlibKeepsFromTheUser)
{
    press(kAnn, Qt::Key_Menu);
    choose("Pin");
    service->failAll<telegram_request::ToggleChatIsPinned>(
        std::make_exception_ptr(TdlibException(406, "CHANNELS_TOO_MUCH", TelegramRejection::NotToBeShown)));
    app.settle();
    EXPECT_EQ(dialog(), nullptr);

    press(kAnn, Qt::Key_Menu);
    choose("Pin");
    service->failAll<telegram_request::ToggleChatIsPinned>(
        std::make_exception_ptr(TdlibException(400, "The maximum number of pinned chats exceeded")));
    ASSERT_TRUE(runUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->text(), "Could not pin “Ann”: The maximum number of pinned chats exceeded");
    EXPECT_FALSE(rowOf(kAnn).data(ChatListModel::PinnedRole).toBool());
    dialog()->buttons().value(0)->click();
    app.settle();
}

TEST_F(ChatListActionsTest, MarkAsReadReadsWhatIsUnreadAndMarkAsUnreadSetsTheMark)
{
    press(kAnn, Qt::Key_Menu);
    choose("Mark as read");
    const auto views = service->requestsOf<telegram_request::ViewMessages>();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].chatId, kAnn);
    EXPECT_EQ(views[0].messageIds, std::vector<MessageId>{905});
    EXPECT_TRUE(views[0].fromChatList);
    ASSERT_EQ(service->requestsOf<telegram_request::ReadAllChatMentions>().size(), 1u);
    EXPECT_TRUE(service->requestsOf<telegram_request::ReadAllChatReactions>().empty()) << "Ann has no reactions";
    const auto marks = service->requestsOf<telegram_request::ToggleChatIsMarkedAsUnread>();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_FALSE(marks[0].isMarkedAsUnread);
    EXPECT_EQ(rowOf(kAnn).data(ChatListModel::UnreadCountRole).toLongLong(), 3) << "unchanged until TDLib's update";

    service->publish(JsonObject(Json{{"@type", "updateChatReadInbox"},
                                     {"chat_id", kAnn},
                                     {"last_read_inbox_message_id", 905},
                                     {"unread_count", 0}}));
    service->publish(
        JsonObject(Json{{"@type", "updateChatIsMarkedAsUnread"}, {"chat_id", kAnn}, {"is_marked_as_unread", false}}));
    service->publish(
        JsonObject(Json{{"@type", "updateChatUnreadMentionCount"}, {"chat_id", kAnn}, {"unread_mention_count", 0}}));
    app.settle();
    EXPECT_EQ(rowOf(kAnn).data(ChatListModel::UnreadCountRole).toLongLong(), 0);
    EXPECT_FALSE(rowOf(kAnn).data(ChatListModel::MarkedAsUnreadRole).toBool());

    // A chat with only unseen reactions is read by its reactions alone.
    service->publish(
        JsonObject(Json{{"@type", "updateChatUnreadReactionCount"}, {"chat_id", kClub}, {"unread_reaction_count", 2}}));
    press(kClub, Qt::CTRL | Qt::Key_U);
    EXPECT_EQ(service->requestsOf<telegram_request::ReadAllChatReactions>().size(), 1u);
    EXPECT_EQ(service->requestsOf<telegram_request::ViewMessages>().size(), 1u);

    // All read now: Ctrl+U marks Ann as unread.
    press(kAnn, Qt::CTRL | Qt::Key_U);
    ASSERT_EQ(service->requestsOf<telegram_request::ToggleChatIsMarkedAsUnread>().size(), 2u);
    EXPECT_TRUE(service->requestsOf<telegram_request::ToggleChatIsMarkedAsUnread>()[1].isMarkedAsUnread);

    press(kNews, Qt::Key_Menu);
    choose("Mark all as read");
    ASSERT_EQ(service->requestsOf<telegram_request::ReadChatList>().size(), 1u);
    EXPECT_EQ(service->requestsOf<telegram_request::ReadChatList>()[0].list, ChatListRef::main());
}

TEST_F(ChatListActionsTest, DeletingOrLeavingAsksFirstNamingTheChatAndCancelSendsNothing)
{
    const struct {
        ChatId chat;
        QKeyCombination key;
        const char *item;
        const char *text;
        const char *confirm;
    } cases[] = {
        {kAnn, Qt::Key_Menu, "Delete chat…",
         "Delete the chat with “Ann”? Its messages are deleted for you, not for the other side.", "Delete"},
        {kClub, Qt::Key_Delete, nullptr, "Leave “Book club”? It leaves your chat list.", "Leave"},
        {kNews, Qt::Key_Menu, "Leave channel…", "Leave “News”? It leaves your chat list.", "Leave"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto ask = [&] {
            press(c.chat, c.key);
            if (c.item)
                choose(QString::fromUtf8(c.item));
        };
        ask();
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->text(), QString::fromUtf8(c.text));
        ASSERT_EQ(dialog()->defaultButton()->text(), "Cancel") << "the safe choice is the default";
        dialog()->defaultButton()->click();
        app.settle();
        const auto removals = [&] {
            return service->requestsOf<telegram_request::DeleteChatHistory>().size()
                + service->requestsOf<telegram_request::LeaveChat>().size();
        };
        EXPECT_EQ(removals(), std::size_t(&c - cases)) << "Cancel sends nothing";

        ask();
        ASSERT_NE(dialog(), nullptr);
        for (QAbstractButton *button : dialog()->buttons())
            if (button->text() == QString::fromLatin1(c.confirm)) {
                button->click();
                break;
            }
        app.settle();
        if (c.chat == kAnn) {
            const auto deleted = service->requestsOf<telegram_request::DeleteChatHistory>();
            ASSERT_EQ(deleted.size(), 1u);
            EXPECT_EQ(deleted[0].chatId, kAnn);
            EXPECT_TRUE(deleted[0].removeFromChatList);
            EXPECT_FALSE(deleted[0].revoke);
            service->answerAll<telegram_request::DeleteChatHistory>(Accepted{});
        } else {
            const auto left = service->requestsOf<telegram_request::LeaveChat>();
            ASSERT_FALSE(left.empty());
            EXPECT_EQ(left.back().chatId, c.chat);
            service->answerAll<telegram_request::LeaveChat>(Accepted{});
        }
        app.settle();
        EXPECT_TRUE(rowOf(c.chat).isValid()) << "the row stays until TDLib removes it";
        EXPECT_EQ(removals(), std::size_t(&c - cases + 1)) << "one request for the chat chosen";
    }
}

} // namespace
} // namespace corvelle::testing
