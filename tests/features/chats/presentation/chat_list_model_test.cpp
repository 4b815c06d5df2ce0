#include "features/chats/presentation/chat_list_model.h"

#include "support/session_fixtures.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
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
}
}
