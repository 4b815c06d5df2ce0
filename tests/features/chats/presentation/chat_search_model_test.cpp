// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_search_model.h"

#include "features/chats/presentation/search_highlight.h"
#include "support/session_fixtures.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gmock/gmock.h>

#include <optional>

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

    // A chat's change reaches its row, and the view is told of that row, as it repaints only the
    // rows it is told of; a new query starts over.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    store->apply(session_event::ChatTitle{3, "Annual report 2026"});
    EXPECT_EQ(model.index(3, 0).data().toString(), "Annual report 2026");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 3);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 3);

    // The chat whose username the query is leads the global results; the user's own chats found
    // on the server join theirs, and leave the global results.
    add(4, "Annex", {});
    model.setExactResult(QStringLiteral("a"), {2}); // an older query's
    model.setExactResult(QStringLiteral("an"), {4});
    EXPECT_THAT(rows(), ::testing::ElementsAre("Ann", "Anders", "Global results", "Annex", "Annual report 2026"));
    model.setServerResults(QStringLiteral("an"), {3});
    EXPECT_THAT(rows(), ::testing::ElementsAre("Ann", "Anders", "Annual report 2026", "Global results", "Annex"));
    model.setQuery(QStringLiteral("ann"));
    EXPECT_THAT(rows(), ::testing::ElementsAre("Ann"));
    model.setQuery(QString());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.firstChatRow(), -1);
}

/// The matches in a text as it reads with them bracketed.
std::string bracketed(const QString &text, const TextMatches &matches)
{
    QString marked = text;
    for (auto match = matches.rbegin(); match != matches.rend(); ++match)
        marked.insert(match->start + match->length, QLatin1Char(']')).insert(match->start, QLatin1Char('['));
    return marked.toStdString();
}

TEST(ChatSearchUsername, AQueryNamesAUsernameWhenItHasTheFormOfOne)
{
    const struct {
        const char *query;
        std::optional<std::string> username;
    } cases[] = {
        {"rustnews", "rustnews"},
        {"@rust_news", "rust_news"},
        {"  @Rust2024 ", "Rust2024"},
        {"abcd", std::nullopt},
        {"@abcd", std::nullopt},
        {"abcde", "abcde"},
        {"a234567890123456789012345678901b", "a234567890123456789012345678901b"},
        {"a2345678901234567890123456789012c", std::nullopt}, // 33
        {"1rustnews", std::nullopt},
        {"_rustnews", std::nullopt},
        {"rust news", std::nullopt},
        {"rust-news", std::nullopt},
        {"@@rustnews", std::nullopt},
        {"rüstnews", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(publicUsernameIn(QString::fromUtf8(c.query)), c.username) << c.query;
}

TEST(SearchHighlight, MarksEachWordOfTheQueryWhereAWordStartsWithItAndCutsTheTextToTheFirstMatch)
{
    const struct {
        const char *text;
        const char *query;
        const char *snippet;
    } cases[] = {
        {"See you at eight", "see", "[See] you at eight"},
        {"See you at eight", "EIGHT see", "[See] you at [eight]"},
        {"Plans and ants", "an", "Plans [an]d [an]ts"}, // word starts only, while there are any
        {"Explanation", "plan", "Ex[plan]ation"},       // else anywhere
        {"abc", "ab bc", "[abc]"},                      // overlapping matches merge
        {"Straße und STRASSE", "strasse", "Straße und [STRASSE]"},
        {"Ölmühle", "ölm", "[Ölm]ühle"},
        {"nothing here", "zz", "nothing here"},
        {"blank query", "  ", "blank query"},
        {"line\nbreaks   and  spaces", "breaks", "line [breaks] and spaces"},
        {"The quick brown fox jumps over the lazy dog by the river", "river",
         "…dog by the [river]"}, // the start cut at a word, a little before the match
        {"Averyveryveryverylongwordwithnospacesatall match", "match", "…[match]"},
        {"A first match early, then far past the lead: match", "match",
         "A first [match] early, then far past the "
         "lead: [match]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const SearchSnippet snippet = searchSnippet(QString::fromUtf8(c.text), QString::fromUtf8(c.query));
        EXPECT_EQ(bracketed(snippet.text, snippet.matches), c.snippet);
    }
}

/// A search's model over a store with a private chat, a group with a member, and a chat that the
/// loaded lists do not hold.
class ChatSearchMessagesTest : public ::testing::Test {
protected:
    ChatSearchMessagesTest()
    {
        store->apply(session_event::User{TelegramUser{.id = 7, .firstName = "Ann", .lastName = "Lee"}});
        store->apply(session_event::User{TelegramUser{.id = 8, .firstName = "Bob"}});
        TelegramChatInfo ann = mainListChat(7, "Ann Lee");
        store->apply(session_event::NewChat{ann});
        TelegramChatInfo group = mainListChat(-100, "Lunch club");
        group.kind = ChatKind::Supergroup;
        store->apply(session_event::NewChat{group});
    }

    static TelegramMessage text(ChatId chat, MessageId id, UserId from, std::string words, bool outgoing = false)
    {
        return TelegramMessage{.id = id,
                               .chatId = chat,
                               .sender = {MessageSender::Kind::User, from},
                               .isOutgoing = outgoing,
                               .date = 1700000000 + id,
                               .content = {ContentKind::Text, std::move(words)}};
    }

    /// Each row as "kind: text", a message's as "title | sender | preview with its matches".
    std::vector<std::string> rows() const
    {
        std::vector<std::string> shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row, 0);
            const ChatSearchRow kind = model.rowAt(row);
            if (kind.kind == ChatSearchRow::Kind::Message) {
                shown.push_back(at.data().toString().toStdString() + " | "
                                + at.data(ChatListModel::PreviewSenderRole).toString().toStdString() + " | "
                                + bracketed(at.data(ChatListModel::PreviewRole).toString(),
                                            at.data(ChatListModel::MatchRangesRole).value<TextMatches>()));
            } else if (kind.kind == ChatSearchRow::Kind::Chat) {
                shown.push_back("chat: " + at.data().toString().toStdString());
            } else {
                shown.push_back((at.data(ChatSearchModel::kHeadingRole).toBool() ? "heading: " : "notice: ")
                                + at.data().toString().toStdString());
            }
        }
        return shown;
    }

    std::shared_ptr<SessionStore> store = std::make_shared<SessionStore>();
    ChatSearchModel model{store, nullptr};
    std::optional<QAbstractItemModelTester> tester{std::in_place, &model,
                                                   QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy asked{&model, &ChatSearchModel::messagesRequested};
};

TEST_F(ChatSearchMessagesTest, MessagesFollowTheChatsUnderTheirHeadingEachWithTitleSenderDateAndMatch)
{
    using ::testing::ElementsAre;
    model.setQuery(QStringLiteral("lunch"));
    EXPECT_THAT(rows(), ElementsAre("chat: Lunch club")) << "no messages' section until TDLib answers";
    EXPECT_FALSE(model.canFetchMore({})) << "nothing asked yet";
    model.searchMessages();
    model.searchMessages();
    ASSERT_EQ(asked.size(), 1) << "one first page at a time";
    EXPECT_EQ(asked[0][0].toString(), "lunch");
    EXPECT_EQ(asked[0][1].value<std::string>(), "");

    model.setMessageResults(QStringLiteral("lunch"), "",
                            FoundMessages{3,
                                          {text(-100, 5, 8, "Who is up for lunch today?"),
                                           text(7, 4, 7, "Lunch at noon"), text(7, 3, 1, "lunch?", true)},
                                          ""});
    EXPECT_THAT(rows(),
                ElementsAre("chat: Lunch club", "heading: Messages", "Lunch club | Bob | Who is up for [lunch] today?",
                            "Ann Lee |  | [Lunch] at noon", // the person the chat is with is its title
                            "Ann Lee | You | [lunch]?"));
    const QModelIndex group = model.index(2, 0);
    EXPECT_EQ(group.data(ChatListModel::LastMessageDateRole).toDateTime(), QDateTime::fromSecsSinceEpoch(1700000005));
    EXPECT_EQ(group.data(ChatSearchModel::kMessageIdRole).toLongLong(), 5);
    EXPECT_EQ(group.data(ChatListModel::ChatIdRole).toLongLong(), -100);
    EXPECT_TRUE(group.data(Qt::AccessibleTextRole).toString().startsWith("Lunch club, Bob: Who is up"));
    EXPECT_TRUE(model.flags(group) & Qt::ItemIsSelectable);
    EXPECT_FALSE(model.flags(model.index(1, 0)) & Qt::ItemIsSelectable) << "the heading opens nothing";
    EXPECT_FALSE(model.canFetchMore({})) << "an empty offset: no more";

    // The chat's new title reaches its message rows.
    store->apply(session_event::ChatTitle{-100, "Lunch crew"});
    EXPECT_EQ(model.index(2, 0).data().toString(), "Lunch crew");
}

TEST_F(ChatSearchMessagesTest, SaysWhatItDidNotFindInEachSectionAndWhyTheMessagesFailed)
{
    using ::testing::ElementsAre;
    model.setQuery(QStringLiteral("zebra"));
    EXPECT_THAT(rows(), ElementsAre("notice: No chats found"));
    EXPECT_EQ(model.firstChatRow(), -1);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
    model.searchMessages();
    model.setMessageResults(QStringLiteral("zebra"), "", FoundMessages{0, {}, ""});
    EXPECT_THAT(rows(), ElementsAre("notice: No chats found", "heading: Messages", "notice: No messages found"));

    model.setQuery(QStringLiteral("ann"));
    model.searchMessages();
    model.setMessagesFailed(QStringLiteral("ann"), "", QStringLiteral("Too Many Requests (429)"));
    EXPECT_THAT(rows(),
                ElementsAre("chat: Ann Lee", "heading: Messages",
                            "notice: Could not search the messages: Too Many Requests (429)"));
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST_F(ChatSearchMessagesTest, PagesOfMessagesAppendAsTheViewAsksUntilTheOffsetRunsOut)
{
    // The tester fetches more whenever it can, as a view that shows the last row does: here the
    // test is the view.
    tester.reset();
    model.setQuery(QStringLiteral("see"));
    model.searchMessages();
    model.setMessageResults(QStringLiteral("see"), "", FoundMessages{4, {text(7, 9, 7, "see you")}, "p2"});
    ASSERT_TRUE(model.canFetchMore({}));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.fetchMore({});
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1][1].value<std::string>(), "p2");
    EXPECT_FALSE(model.canFetchMore({})) << "one page on its way at a time";

    // A page for an offset not asked for, and a repeat of a message shown, change nothing; the
    // new ones are inserted at the end, so that the view keeps its place.
    model.setMessageResults(QStringLiteral("see"), "p1", FoundMessages{4, {text(7, 1, 7, "see")}, "p9"});
    model.setMessageResults(QStringLiteral("see"), "p2",
                            FoundMessages{4, {text(7, 9, 7, "see you"), text(-100, 8, 8, "I see")}, "p3"});
    EXPECT_THAT(rows(),
                ::testing::ElementsAre("notice: No chats found", "heading: Messages", "Ann Lee |  | [see] you",
                                       "Lunch club | Bob | I [see]"));
    EXPECT_EQ(reset.size(), 0);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 3);

    // A page that brings nothing new and names itself again ends the paging rather than loop.
    model.fetchMore({});
    model.setMessageResults(QStringLiteral("see"), "p3", FoundMessages{4, {}, "p3"});
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(ChatSearchMessagesTest, AnAnswerForAnOlderQueryIsDroppedAndAMessageOfAnUnknownChatIsLeftOut)
{
    model.setQuery(QStringLiteral("se"));
    model.searchMessages();
    model.setQuery(QStringLiteral("see"));
    model.searchMessages();
    ASSERT_EQ(asked.size(), 2);
    model.setMessageResults(QStringLiteral("se"), "", FoundMessages{1, {text(7, 1, 7, "second")}, "more"});
    EXPECT_THAT(rows(), ::testing::ElementsAre("notice: No chats found")) << "the older query's answer";
    model.setMessagesFailed(QStringLiteral("se"), "", QStringLiteral("late"));
    EXPECT_THAT(rows(), ::testing::ElementsAre("notice: No chats found"));

    model.setMessageResults(QStringLiteral("see"), "",
                            FoundMessages{2, {text(555, 1, 7, "see"), text(7, 2, 7, "see it")}, ""});
    EXPECT_THAT(rows(), ::testing::ElementsAre("notice: No chats found", "heading: Messages", "Ann Lee |  | [see] it"));
}

} // namespace
} // namespace corvelle::testing
