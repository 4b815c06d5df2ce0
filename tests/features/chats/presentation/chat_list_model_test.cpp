#include "features/chats/presentation/chat_list_model.h"

#include "support/session_fixtures.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

/// The titles of the model's rows, in order.
std::vector<std::string> titles(const QAbstractItemModel &model)
{
    std::vector<std::string> shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.push_back(model.index(row, 0).data().toString().toStdString());
    return shown;
}

class ChatListModelTest : public ::testing::Test {
protected:
    void add(ChatId id, std::int64_t order, ChatListRef list = ChatListRef::main())
    {
        TelegramChatInfo chat = mainListChat(id, "Chat " + std::to_string(id));
        chat.positions = {ChatPosition{list, order}};
        store->apply(session_event::NewChat{std::move(chat)});
    }
    void place(ChatId id, std::int64_t order, ChatListRef list = ChatListRef::main())
    {
        store->apply(session_event::ChatPositionChanged{id, ChatPosition{list, order}});
    }

    std::shared_ptr<SessionStore> store = std::make_shared<SessionStore>();
};

TEST_F(ChatListModelTest, AppliesInsertsMovesAndRemovalsAsTheyCome)
{
    add(1, 10);
    add(2, 20);
    ChatListModel model(store, ChatListRef::main(), nullptr);
    // Qt's own checks of the model's signals and their order.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    EXPECT_THAT(titles(model), ::testing::ElementsAre("Chat 2", "Chat 1"));

    add(3, 15);                               // between the two
    add(4, 15);                               // the same order: the larger id first
    place(1, 30);                             // the last one to the top
    place(2, 0);                              // out of the list
    add(5, 5, ChatListRef::archive());        // another list: no row here
    place(5, 1);                              // into this one, at the end
    EXPECT_THAT(titles(model), ::testing::ElementsAre("Chat 1", "Chat 4", "Chat 3", "Chat 5"));
    EXPECT_EQ(inserted.size(), 3);
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(reset.size(), 0) << "no rebuild";
}

TEST_F(ChatListModelTest, MovesKeepTheCurrentRowAndTheScrollPosition)
{
    for (ChatId id = 1; id <= 60; ++id)
        add(id, 1000 - id);
    ChatListModel model(store, ChatListRef::main(), nullptr);
    QListView view;
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(300, 400);
    view.setModel(&model);
    view.show();
    view.setCurrentIndex(model.index(30, 0));
    view.scrollTo(model.index(30, 0), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    const int scrolled = view.verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    place(50, 5000); // from below the current row to the top
    place(2, 1);     // from above it to the end
    place(10, 0);    // out, above it
    QCoreApplication::processEvents();
    EXPECT_EQ(view.currentIndex().data(ChatListModel::ChatIdRole).value<qint64>(), 31) << "the current row stays on its chat";
    EXPECT_EQ(view.currentIndex().row(), 29);
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(model.chatIdAt(0), 50);
    EXPECT_EQ(model.chatIdAt(model.rowCount() - 1), 2);
}

TEST_F(ChatListModelTest, RowsSayWhatAMessengersRowsSay)
{
    store->apply(session_event::User{TelegramUser{7, "Ann", "Lee"}});
    TelegramChatInfo group = mainListChat(1, "Climbing club");
    group.kind = ChatKind::Supergroup;
    group.lastMessage = TelegramMessage{.id = 5, .chatId = 1, .sender = {MessageSender::Kind::User, 7}, .date = 1700000000,
                                        .content = {ContentKind::Photo, "Harvest day"}};
    group.positions[0].isPinned = true;
    group.unreadMentionCount = 2;
    store->apply(session_event::NewChat{group});
    TelegramChatInfo own = mainListChat(2, "ben");
    own.lastMessage = TelegramMessage{.id = 9, .chatId = 2, .isOutgoing = true, .content = {ContentKind::Text, "On my way"}};
    own.lastReadOutboxMessageId = 8;
    own.notificationSettings = {false, 3600};
    own.isMarkedAsUnread = true;
    store->apply(session_event::NewChat{own});
    ChatListModel model(store, ChatListRef::main(), nullptr);
    const QModelIndex first = model.index(model.rowOf(1), 0);
    const QModelIndex second = model.index(model.rowOf(2), 0);

    EXPECT_EQ(first.data(ChatListModel::PreviewSenderRole).toString(), "Ann");
    EXPECT_EQ(first.data(ChatListModel::PreviewRole).toString(), "Photo, Harvest day");
    EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(), "Climbing club, Ann: Photo, Harvest day");
    EXPECT_TRUE(first.data(ChatListModel::PinnedRole).toBool());
    EXPECT_EQ(first.data(ChatListModel::UnreadMentionCountRole).toInt(), 2);
    EXPECT_EQ(first.data(ChatListModel::InitialsRole).toString(), "CC");
    EXPECT_EQ(first.data(ChatListModel::LastMessageDateRole).toDateTime().toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(first.data(ChatListModel::OutgoingStatusRole).toInt(), ChatListModel::NotOutgoing);

    EXPECT_EQ(second.data(ChatListModel::PreviewSenderRole).toString(), "") << "no sender in a private chat";
    EXPECT_EQ(second.data(ChatListModel::OutgoingStatusRole).toInt(), ChatListModel::Sent);
    EXPECT_TRUE(second.data(ChatListModel::MutedRole).toBool());
    EXPECT_TRUE(second.data(ChatListModel::MarkedAsUnreadRole).toBool());
    EXPECT_EQ(second.data(ChatListModel::InitialsRole).toString(), "B");
    EXPECT_TRUE(second.data(ChatListModel::DraftRole).isNull());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    store->apply(session_event::ChatReadOutbox{2, 9});
    store->apply(session_event::ChatDraft{2, DraftMessage{"Almost there", 1700000100}, {ChatPosition{ChatListRef::main(), 999998}}});
    EXPECT_EQ(second.data(ChatListModel::OutgoingStatusRole).toInt(), ChatListModel::Read);
    EXPECT_EQ(second.data(ChatListModel::DraftRole).toString(), "Almost there");
    EXPECT_EQ(second.data(Qt::AccessibleTextRole).toString(), "ben, Draft: Almost there");
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), second);
}

TEST_F(ChatListModelTest, APhotoIsDownloadedOnceWhenItsRowIsAskedForAndShownWhenItArrives)
{
    TelegramChatInfo chat = mainListChat(1, "Ann");
    chat.photo = ProfilePhoto{31, std::nullopt};
    store->apply(session_event::NewChat{chat});
    std::vector<FileId> downloads;
    ChatListModel model(store, ChatListRef::main(), [&](FileId file) { downloads.push_back(file); });
    EXPECT_TRUE(downloads.empty()) << "nothing is downloaded before a row is painted";
    EXPECT_TRUE(model.index(0, 0).data(ChatListModel::AvatarRole).value<QImage>().isNull());
    EXPECT_TRUE(model.index(0, 0).data(ChatListModel::AvatarRole).value<QImage>().isNull());
    EXPECT_THAT(downloads, ::testing::ElementsAre(31)) << "asked for once";

    QTemporaryDir folder;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = folder.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(red.save(path));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    store->apply(session_event::File{TelegramFile{31, 100, path.toStdString(), true, false}});
    EXPECT_TRUE(changed.isEmpty()) << "not done yet";
    store->apply(session_event::File{TelegramFile{31, 100, path.toStdString(), false, true}});
    ASSERT_EQ(changed.size(), 1);
    const QImage avatar = model.index(0, 0).data(ChatListModel::AvatarRole).value<QImage>();
    ASSERT_FALSE(avatar.isNull());
    EXPECT_EQ(avatar.pixelColor(avatar.width() / 2, avatar.height() / 2), QColor(Qt::red));
    EXPECT_EQ(downloads.size(), 1u);
}

TEST_F(ChatListModelTest, AModelThatGoesStopsFollowingTheStore)
{
    add(1, 10);
    {
        ChatListModel model(store, ChatListRef::main(), nullptr);
        EXPECT_EQ(store->listenerCount(), 1u);
    }
    EXPECT_EQ(store->listenerCount(), 0u);
    add(2, 20); // nobody to tell, and nothing touched
    EXPECT_EQ(store->state().list(ChatListRef::main()).size(), 2);
}

} // namespace
} // namespace corvelle::testing
