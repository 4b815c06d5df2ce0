// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_list_model.h"

#include "core/error/errors.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/event_loop.h"
#include "support/fake_telegram_service.h"
#include "support/manual_clock.h"
#include "support/session_fixtures.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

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

    add(3, 15);                        // between the two
    add(4, 15);                        // the same order: the larger id first
    place(1, 30);                      // the last one to the top
    place(2, 0);                       // out of the list
    add(5, 5, ChatListRef::archive()); // another list: no row here
    place(5, 1);                       // into this one, at the end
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
    EXPECT_EQ(view.currentIndex().data(ChatListModel::ChatIdRole).value<qint64>(), 31)
        << "the current row stays on its chat";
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
    group.lastMessage = TelegramMessage{.id = 5,
                                        .chatId = 1,
                                        .sender = {MessageSender::Kind::User, 7},
                                        .date = 1700000000,
                                        .content = {ContentKind::Photo, "Harvest day"}};
    group.positions[0].isPinned = true;
    group.unreadMentionCount = 2;
    store->apply(session_event::NewChat{group});
    TelegramChatInfo own = mainListChat(2, "ben");
    own.lastMessage =
        TelegramMessage{.id = 9, .chatId = 2, .isOutgoing = true, .content = {ContentKind::Text, "On my way"}};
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
    store->apply(session_event::ChatDraft{
        2, DraftMessage{"Almost there", 1700000100}, {ChatPosition{ChatListRef::main(), 999998}}});
    EXPECT_EQ(second.data(ChatListModel::OutgoingStatusRole).toInt(), ChatListModel::Read);
    EXPECT_EQ(second.data(ChatListModel::DraftRole).toString(), "Almost there");
    EXPECT_EQ(second.data(Qt::AccessibleTextRole).toString(), "ben, Draft: Almost there");
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), second);
}

TEST_F(ChatListModelTest, AChangeOutsideTheChatItselfRepaintsTheRowsThatShowIt)
{
    // A group whose last message is Ann's, and which follows the groups' default mute.
    store->apply(session_event::User{TelegramUser{7, "Ann", "Lee"}});
    TelegramChatInfo group = mainListChat(1, "Climbing club");
    group.kind = ChatKind::Supergroup;
    group.lastMessage = TelegramMessage{
        .id = 5, .chatId = 1, .sender = {MessageSender::Kind::User, 7}, .content = {ContentKind::Text, "Hi"}};
    store->apply(session_event::NewChat{group});
    ChatListModel model(store, ChatListRef::main(), nullptr);
    const QModelIndex row = model.index(model.rowOf(1), 0);
    ASSERT_TRUE(row.isValid());

    struct Case {
        const char *name;
        std::function<void()> change;
        int role;
        QVariant shown;
    };
    const Case cases[] = {
        {"the sender renamed",
         [&] {
             store->apply(session_event::User{TelegramUser{7, "Annie", "Lee"}});
         },
         ChatListModel::PreviewSenderRole, QStringLiteral("Annie")},
        {"the groups' default mute",
         [&] {
             store->apply(session_event::ScopeNotificationSettings{NotificationScope::GroupChats, 3600});
         },
         ChatListModel::MutedRole, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        c.change();
        EXPECT_EQ(row.data(c.role), c.shown);
        // A view repaints only what it is told of: the row, for this role (or every role).
        const bool told = std::any_of(changed.begin(), changed.end(), [&](const QList<QVariant> &signal) {
            const auto roles = signal[2].value<QList<int>>();
            return signal[0].value<QModelIndex>().row() <= row.row()
                && row.row() <= signal[1].value<QModelIndex>().row() && (roles.isEmpty() || roles.contains(c.role));
        });
        EXPECT_TRUE(told);
    }
}

TEST_F(ChatListModelTest, APhotoIsDownloadedOnceWhenItsRowIsAskedForAndShownWhenItArrives)
{
    auto service = std::make_shared<FakeTelegramService>();
    store = service->session();
    TelegramChatInfo chat = mainListChat(1, "Ann");
    chat.photo = ProfilePhoto{31, std::nullopt};
    store->apply(session_event::NewChat{chat});
    const auto downloads = [&] {
        std::vector<FileId> files;
        for (const auto &download : service->requestsOf<telegram_request::DownloadFile>())
            files.push_back(download.fileId);
        return files;
    };
    ChatListModel model(store, ChatListRef::main(), std::make_shared<AvatarCache>(service));
    EXPECT_TRUE(downloads().empty()) << "nothing is downloaded before a row is painted";
    EXPECT_TRUE(model.index(0, 0).data(ChatListModel::AvatarRole).value<QImage>().isNull());
    EXPECT_TRUE(model.index(0, 0).data(ChatListModel::AvatarRole).value<QImage>().isNull());
    EXPECT_THAT(downloads(), ::testing::ElementsAre(31)) << "asked for once";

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
    EXPECT_EQ(downloads().size(), 1u);
    service->answerAll<telegram_request::DownloadFile>(Accepted{});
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

TEST_F(ChatListModelTest, EachListsModelKeepsItsOwnRows)
{
    add(1, 10);
    add(2, 20, ChatListRef::folder(3));
    add(3, 30, ChatListRef::folder(4));
    place(1, 40, ChatListRef::folder(3)); // in the main list and folder 3
    ChatListModel main(store, ChatListRef::main(), nullptr);
    ChatListModel work(store, ChatListRef::folder(3), nullptr);
    ChatListModel family(store, ChatListRef::folder(4), nullptr);
    QAbstractItemModelTester workTester(&work, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy mainMoves(&main, &QAbstractItemModel::rowsMoved);
    EXPECT_THAT(titles(main), ::testing::ElementsAre("Chat 1"));
    EXPECT_THAT(titles(work), ::testing::ElementsAre("Chat 1", "Chat 2"));
    EXPECT_THAT(titles(family), ::testing::ElementsAre("Chat 3"));

    place(2, 50, ChatListRef::folder(3)); // a move in the folder alone
    place(3, 0, ChatListRef::folder(4));
    store->apply(session_event::ChatPositionChanged{1, ChatPosition{ChatListRef::folder(3), 40, true}});
    EXPECT_THAT(titles(work), ::testing::ElementsAre("Chat 2", "Chat 1"));
    EXPECT_EQ(family.rowCount(), 0);
    EXPECT_THAT(titles(main), ::testing::ElementsAre("Chat 1"));
    EXPECT_TRUE(mainMoves.isEmpty());
    EXPECT_TRUE(work.index(1, 0).data(ChatListModel::PinnedRole).toBool()) << "pinned in the folder";
    EXPECT_FALSE(main.index(0, 0).data(ChatListModel::PinnedRole).toBool()) << "not in the main list";
}

TEST_F(ChatListModelTest, TheArchiveRowLeadsWhileTheArchiveHasChatsAndShowsItsUnreadCount)
{
    add(1, 10);
    add(2, 20);
    ChatListModel model(store, ChatListRef::main(), nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setArchiveRow(true);
    EXPECT_EQ(model.archiveRow(), -1) << "an empty archive has no row";
    EXPECT_THAT(titles(model), ::testing::ElementsAre("Chat 2", "Chat 1"));

    // Known archived chats bring the row; it names the first three.
    for (ChatId id = 11; id <= 14; ++id)
        add(id, 100 - id, ChatListRef::archive());
    EXPECT_THAT(titles(model), ::testing::ElementsAre("Archived chats", "Chat 2", "Chat 1"));
    const QModelIndex row = model.index(0, 0);
    EXPECT_TRUE(row.data(ChatListModel::ArchiveRowRole).toBool());
    EXPECT_FALSE(model.index(1, 0).data(ChatListModel::ArchiveRowRole).toBool());
    EXPECT_EQ(row.data(ChatListModel::PreviewRole).toString(), "Chat 11, Chat 12, Chat 13");
    EXPECT_EQ(row.data(ChatListModel::UnreadCountRole).value<qint64>(), 0);
    EXPECT_EQ(model.chatIdAt(0), 0);
    EXPECT_EQ(model.rowOf(1), 2);

    // The count is TDLib's count of unread chats in the archive.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    store->apply(session_event::UnreadChats{ChatListRef::archive(), UnreadChatCount{4, 3, 1, 1, 0}});
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last()[0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(row.data(ChatListModel::UnreadCountRole).value<qint64>(), 3);
    EXPECT_EQ(row.data(Qt::AccessibleTextRole).toString(), "Archived chats, 3 unread");
    store->apply(session_event::UnreadChats{ChatListRef::main(), UnreadChatCount{2, 2, 2, 0, 0}});
    EXPECT_EQ(row.data(ChatListModel::UnreadCountRole).value<qint64>(), 3)
        << "the main list's count is not the archive's";

    // Rows of the main list move under it as before.
    place(1, 30);
    EXPECT_THAT(titles(model), ::testing::ElementsAre("Archived chats", "Chat 1", "Chat 2"));
    EXPECT_EQ(model.chatIdAt(1), 1);

    // Emptied, the archive keeps its row while TDLib still counts chats in it.
    for (ChatId id = 11; id <= 14; ++id)
        place(id, 0, ChatListRef::archive());
    EXPECT_EQ(model.archiveRow(), 0);
    EXPECT_EQ(row.data(ChatListModel::PreviewRole).toString(), "");
    store->apply(session_event::UnreadChats{ChatListRef::archive(), UnreadChatCount{}});
    EXPECT_THAT(titles(model), ::testing::ElementsAre("Chat 1", "Chat 2"));
    store->apply(session_event::UnreadChats{ChatListRef::archive(), UnreadChatCount{5, 0, 0, 0, 0}});
    EXPECT_EQ(model.archiveRow(), 0) << "TDLib's count alone brings it";

    // A folder's model has no such row, and neither does one that was not asked for it.
    ChatListModel folder(store, ChatListRef::folder(3), nullptr);
    ChatListModel plain(store, ChatListRef::main(), nullptr);
    EXPECT_EQ(folder.archiveRow(), -1);
    EXPECT_EQ(plain.archiveRow(), -1);
}

/// A list's model that loads through a fake service, its retries timed by a manual clock.
class ChatListModelPaging : public ::testing::Test {
protected:
    std::unique_ptr<ChatListModel> model(ChatListRef list = ChatListRef::main())
    {
        auto made = std::make_unique<ChatListModel>(service->session(), list, nullptr);
        made->loadFrom(service, clock);
        return made;
    }

    std::size_t loads() const { return service->requestsOf<telegram_request::LoadChats>().size(); }

    /// TDLib's page: a new chat in `list`, then the answer to the pending loads.
    void answer(ChatListRef list, ChatsLoaded answer)
    {
        ++lastId;
        TelegramChatInfo chat = mainListChat(lastId, "Chat " + std::to_string(lastId));
        chat.positions = {ChatPosition{list, 1000 - lastId}};
        service->apply(session_event::NewChat{std::move(chat)});
        service->answerAll<telegram_request::LoadChats>(answer);
        drainEvents();
    }

    void fail(std::exception_ptr error)
    {
        service->failAll<telegram_request::LoadChats>(std::move(error));
        drainEvents();
    }

    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    ManualClock clock;
    ChatId lastId = 0;
};

TEST_F(ChatListModelPaging, PagesOneLoadAtATimeUntilTdlibSaysAllAreLoaded)
{
    for (const ChatListRef list : {ChatListRef::main(), ChatListRef::archive(), ChatListRef::folder(3)}) {
        SCOPED_TRACE(::testing::Message() << "list kind " << int(list.kind) << ", folder " << list.folderId);
        service = std::make_shared<FakeTelegramService>();
        const auto chats = model(list);
        QSignalSpy loaded(chats->loader(), &ChatListLoader::loaded);
        EXPECT_EQ(chats->loader()->state(), ChatListLoader::State::NotAsked);
        EXPECT_TRUE(chats->canFetchMore({}));

        chats->fetchMore({});
        chats->fetchMore({});
        ASSERT_EQ(loads(), 1u) << "one load on its way at most";
        EXPECT_EQ(service->requestsOf<telegram_request::LoadChats>()[0].list, list);
        EXPECT_EQ(service->requestsOf<telegram_request::LoadChats>()[0].limit, ChatListLoader::kPageSize);
        EXPECT_EQ(chats->loader()->state(), ChatListLoader::State::Loading);

        answer(list, ChatsLoaded::Some);
        EXPECT_EQ(chats->loader()->state(), ChatListLoader::State::Loaded);
        ASSERT_EQ(loaded.size(), 1);
        EXPECT_TRUE(loaded.last().at(0).toBool()) << "the page brought a chat";
        EXPECT_TRUE(chats->canFetchMore({}));
        chats->fetchMore({});
        ASSERT_EQ(loads(), 2u);

        // TDLib's 404: every chat is there.
        service->answerAll<telegram_request::LoadChats>(ChatsLoaded::All);
        drainEvents();
        EXPECT_FALSE(loaded.last().at(0).toBool()) << "the answer brought nothing";
        EXPECT_TRUE(chats->loader()->allLoaded());
        EXPECT_FALSE(chats->canFetchMore({}));
        chats->fetchMore({});
        EXPECT_EQ(loads(), 2u) << "nothing is asked past the end";
        EXPECT_EQ(chats->rowCount(), 1);

        // A refresh asks again all the same.
        chats->loader()->refresh();
        EXPECT_EQ(loads(), 3u);
        service->answerAll<telegram_request::LoadChats>(ChatsLoaded::All);
        drainEvents();
    }
}

TEST_F(ChatListModelPaging, ARefreshSupersedesTheLoadOnItsWay)
{
    const auto chats = model();
    QSignalSpy failed(chats->loader(), &ChatListLoader::loadFailed);
    chats->fetchMore({});
    chats->loader()->refresh();
    ASSERT_EQ(loads(), 2u) << "the refresh does not wait for the load before it";
    EXPECT_TRUE(chats->loader()->isLoading());

    // Both fail; only the refresh's failure counts, and is retried once.
    fail(std::make_exception_ptr(TdlibException(500, "Internal")));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(chats->loader()->state(), ChatListLoader::State::Loading) << "a retry is pending";
    EXPECT_EQ(clock.pendingTimers(), 1u);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(loads(), 3u);

    answer(ChatListRef::main(), ChatsLoaded::Some);
    EXPECT_EQ(chats->loader()->state(), ChatListLoader::State::Loaded);
    EXPECT_EQ(failed.size(), 1);
}

TEST_F(ChatListModelPaging, AFailedFirstPageIsRetriedByTheRuleOrFailsForGood)
{
    const auto chats = model();
    QSignalSpy failed(chats->loader(), &ChatListLoader::loadFailed);
    QSignalSpy changed(chats->loader(), &ChatListLoader::stateChanged);

    // An outside failure: reported, loading meanwhile, asked again after 200 ms, then 400 ms.
    chats->fetchMore({});
    fail(std::make_exception_ptr(TdlibException(500, "Internal")));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.last().at(0).toString(), "TdlibException(500, Internal)");
    EXPECT_EQ(chats->loader()->state(), ChatListLoader::State::Loading);
    EXPECT_EQ(chats->loader()->error(), nullptr);
    chats->fetchMore({});
    clock.advance(std::chrono::milliseconds(199));
    EXPECT_EQ(loads(), 1u) << "the retry waits for its time, whatever the view asks";
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(loads(), 2u);
    fail(std::make_exception_ptr(TdlibException(500, "Internal")));
    EXPECT_EQ(clock.nextTimeout(), std::chrono::milliseconds(400));
    clock.advance(std::chrono::milliseconds(400));
    ASSERT_EQ(loads(), 3u);

    // A programming error is not retried: the loads have failed until a refresh.
    fail(std::make_exception_ptr(StateError("TdlibBridge.initialize() must be called first.")));
    EXPECT_EQ(chats->loader()->state(), ChatListLoader::State::Failed);
    EXPECT_EQ(errorText(chats->loader()->error()), "Bad state: TdlibBridge.initialize() must be called first.");
    EXPECT_FALSE(chats->canFetchMore({}));
    chats->fetchMore({});
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(loads(), 3u);
    const int changesBefore = changed.size();
    chats->loader()->refresh();
    ASSERT_EQ(loads(), 4u);
    EXPECT_EQ(chats->loader()->state(), ChatListLoader::State::Failed)
        << "the failure shows until the refresh's outcome";
    EXPECT_EQ(changed.size(), changesBefore);
    answer(ChatListRef::main(), ChatsLoaded::Some);
    EXPECT_EQ(chats->loader()->state(), ChatListLoader::State::Loaded);
    EXPECT_EQ(chats->loader()->error(), nullptr);
}

TEST_F(ChatListModelPaging, AFailedLaterPageIsReportedAndAskedForAgainByTheNextFetch)
{
    const auto chats = model();
    chats->fetchMore({});
    answer(ChatListRef::main(), ChatsLoaded::Some);
    QSignalSpy failed(chats->loader(), &ChatListLoader::loadFailed);
    QSignalSpy changed(chats->loader(), &ChatListLoader::stateChanged);

    chats->fetchMore({});
    fail(std::make_exception_ptr(TdlibException(500, "Internal")));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(chats->loader()->state(), ChatListLoader::State::Loaded) << "the rows loaded stay what the screen shows";
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no retry on the clock";
    EXPECT_TRUE(chats->canFetchMore({}));
    chats->fetchMore({});
    EXPECT_EQ(loads(), 3u);
}

TEST_F(ChatListModelPaging, AModelGoneBeforeTheAnswerLeavesItUnread)
{
    auto chats = model();
    chats->fetchMore({});
    chats.reset();
    answer(ChatListRef::main(), ChatsLoaded::All);
    EXPECT_EQ(loads(), 1u);
}

} // namespace
} // namespace corvelle::testing
