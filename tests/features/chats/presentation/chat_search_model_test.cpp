// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_search_model.h"

#include "support/session_fixtures.h"

#include <QAbstractItemModelTester>
#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

using Row = ChatSearchRow;
constexpr Row kHeading{Row::Kind::GlobalHeading, 0};

Row chatRow(ChatId id)
{
    return {Row::Kind::Chat, id};
}

TEST(ChatSearchMerge, EachChatOnceWhereItFirstComesAndTheHeadingOnlyOverNewGlobalChats)
{
    const struct {
        const char *name;
        std::vector<ChatId> loaded, known, global;
        std::vector<Row> rows;
    } cases[] = {
        {"nothing found", {}, {}, {}, {}},
        {"loaded chats only", {3, 1}, {}, {}, {chatRow(3), chatRow(1)}},
        {"the three in order", {1}, {2}, {3}, {chatRow(1), chatRow(2), kHeading, chatRow(3)}},
        {"TDLib's finds after the loaded ones, without those",
         {1, 2},
         {2, 5, 1},
         {},
         {chatRow(1), chatRow(2), chatRow(5)}},
        {"global chats shown already leave no heading", {1}, {2}, {2, 1}, {chatRow(1), chatRow(2)}},
        {"global chats only", {}, {}, {7, 8}, {kHeading, chatRow(7), chatRow(8)}},
        {"repeats within a source", {1, 1}, {4, 4}, {9, 1, 9}, {chatRow(1), chatRow(4), kHeading, chatRow(9)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mergeChatSearchResults(c.loaded, c.known, c.global), c.rows);
    }
}

class ChatSearchModelTest : public ::testing::Test {
protected:
    void add(ChatId id, std::string title, std::vector<ChatPosition> positions)
    {
        TelegramChatInfo chat = mainListChat(id, std::move(title));
        chat.positions = std::move(positions);
        store->apply(session_event::NewChat{std::move(chat)});
    }

    std::shared_ptr<SessionStore> store = std::make_shared<SessionStore>();
};

TEST_F(ChatSearchModelTest, LoadedChatsMatchByTitleInAnyCaseAcrossTheLists)
{
    add(1, "Ann Lee", {{ChatListRef::main(), 10}});
    add(2, "Dana", {{ChatListRef::main(), 30}, {ChatListRef::folder(4), 1}});
    add(3, "Hannah", {{ChatListRef::archive(), 5}});
    add(4, "Ölmühle ÄNDERN", {{ChatListRef::folder(4), 9}});
    add(5, "Annex", {}); // known, in no list: not loaded in any
    add(6, "Bob", {{ChatListRef::main(), 20}});
    const struct {
        const char *query;
        std::vector<ChatId> found;
    } cases[] = {
        {"an", {2, 1, 3}},    // the main list in its order, then the archive
        {"  AN ", {2, 1, 3}}, // trimmed
        {"änd", {4}},         // beyond ASCII, case folded
        {"öl", {4}},
        {"n l", {1}}, // a substring, spaces and all
        {"", {}},
        {"   ", {}},
        {"zz", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(loadedChatsMatching(store->state(), QString::fromUtf8(c.query)), c.found);
    }
}

TEST_F(ChatSearchModelTest, TdlibsAnswersJoinForTheCurrentQueryOnly)
{
    add(1, "Ann", {{ChatListRef::main(), 10}});
    add(2, "Anders", {});
    add(3, "Annual report", {});
    ChatSearchModel model(store, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto rows = [&] {
        std::vector<std::string> shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.push_back(model.index(row, 0).data().toString().toStdString());
        return shown;
    };

    model.setQuery(QStringLiteral("an"));
    EXPECT_THAT(rows(), ::testing::ElementsAre("Ann"));
    model.setKnownResults(QStringLiteral("a"), {2}); // an older query's
    EXPECT_THAT(rows(), ::testing::ElementsAre("Ann"));
    model.setGlobalResults(QStringLiteral("an"), {3, 99, 1}); // 99: unknown to the session
    EXPECT_THAT(rows(), ::testing::ElementsAre("Ann", "Global results", "Annual report"));
    model.setKnownResults(QStringLiteral("an"), {2});
    EXPECT_THAT(rows(), ::testing::ElementsAre("Ann", "Anders", "Global results", "Annual report"));
    EXPECT_EQ(model.firstChatRow(), 0);
    EXPECT_EQ(model.chatIdAt(3), 3);
    EXPECT_TRUE(model.index(2, 0).data(ChatSearchModel::kHeadingRole).toBool());
    EXPECT_FALSE(model.flags(model.index(2, 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.flags(model.index(3, 0)) & Qt::ItemIsSelectable);

    // A chat's change reaches its row; a new query starts over.
    store->apply(session_event::ChatTitle{3, "Annual report 2026"});
    EXPECT_EQ(model.index(3, 0).data().toString(), "Annual report 2026");
    model.setQuery(QStringLiteral("ann"));
    EXPECT_THAT(rows(), ::testing::ElementsAre("Ann"));
    model.setQuery(QString());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.firstChatRow(), -1);
}

} // namespace
} // namespace corvelle::testing
