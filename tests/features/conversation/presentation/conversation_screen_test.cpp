// SPDX-License-Identifier: GPL-3.0-or-later
// The conversation's bar: the chat's title on one line, and the line under it that says who is
// in the chat, as the session knows it and as TDLib answers for a supergroup.
#include "features/conversation/presentation/conversation_screen.h"

#include "core/ui/app_bar.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/event_loop.h"
#include "support/fake_telegram_service.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

TelegramChatInfo chatOf(ChatId id, ChatKind kind, std::int64_t peer, std::string title = "A chat")
{
    TelegramChatInfo chat;
    chat.id = id;
    chat.kind = kind;
    chat.peerId = peer;
    chat.title = std::move(title);
    return chat;
}

TelegramGroup groupOf(TelegramGroup::Kind kind, std::int64_t id, std::int32_t members, bool channel = false)
{
    return TelegramGroup{kind, id, members, channel};
}

class ConversationBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counts as an English reader's locale writes them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TelegramUser person{7, "Ann", "Lee"};
        TelegramUser bot{8, "Weather", "", std::nullopt, true};
        service->apply(session_event::User{person});
        service->apply(session_event::User{bot});
        service->apply(session_event::Group{groupOf(TelegramGroup::Kind::Basic, 30, 12)});
        service->apply(session_event::Group{groupOf(TelegramGroup::Kind::Supergroup, 40, 0)});
        service->apply(session_event::Group{groupOf(TelegramGroup::Kind::Supergroup, 50, 1204, true)});
        service->apply(session_event::NewChat{chatOf(1, ChatKind::Private, 7)});
        service->apply(session_event::NewChat{chatOf(2, ChatKind::Private, 8)});
        service->apply(session_event::NewChat{chatOf(3, ChatKind::BasicGroup, 30)});
        service->apply(session_event::NewChat{chatOf(4, ChatKind::Supergroup, 40)});
        service->apply(session_event::NewChat{chatOf(5, ChatKind::Channel, 50)});
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    /// The chat's conversation, shown at `width`.
    std::unique_ptr<ConversationScreen> show(ChatId chat, int width = 600)
    {
        auto screen = std::make_unique<ConversationScreen>(service, nullptr, chat);
        screen->resize(width, 400);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen;
    }

    /// What the bar's second line shows: its text, or nothing while it is hidden.
    static QString secondLine(const ConversationScreen &screen)
    {
        const QLabel *label = screen.bar()->subtitleLabel();
        return label && label->isVisibleTo(screen.bar()) ? label->text() : QString();
    }

    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
};

TEST_F(ConversationBar, TheSecondLineCountsAGroupsMembersAChannelsSubscribersAndNamesABot)
{
    const struct {
        ChatId chat;
        const char *shown;
    } cases[] = {
        {3, "12 members"}, {5, "1,204 subscribers"}, {2, "bot"}, {1, ""}, // a person: their status will stand there
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        const auto screen = show(c.chat);
        EXPECT_EQ(secondLine(*screen), QString::fromUtf8(c.shown));
        EXPECT_EQ(screen->bar()->subtitle(), QString::fromUtf8(c.shown));
        if (*c.shown) {
            const QLabel *title = screen->bar()->titleLabel();
            EXPECT_GE(screen->bar()->subtitleLabel()->y(), title->y() + title->height()) << "under the title";
            EXPECT_LE(screen->bar()->subtitleLabel()->geometry().bottom(), screen->bar()->height());
        }
    }
}

TEST_F(ConversationBar, ASupergroupsCountComesFromTdlibsAnswerThenFromItsUpdates)
{
    const auto screen = show(4);
    EXPECT_EQ(secondLine(*screen), QString()) << "unknown until TDLib says";
    const auto asked = service->requestsOf<telegram_request::GetSupergroupFullInfo>();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].supergroupId, 40);

    service->answerAll<telegram_request::GetSupergroupFullInfo>(SupergroupDetails{1});
    ASSERT_TRUE(runUntil([&] { return secondLine(*screen) == QStringLiteral("1 member"); }))
        << secondLine(*screen).toStdString();
    service->apply(session_event::SupergroupMemberCount{40, 58});
    EXPECT_EQ(secondLine(*screen), QStringLiteral("58 members"));
    // Another supergroup's count is not this one's.
    service->apply(session_event::SupergroupMemberCount{50, 3});
    EXPECT_EQ(secondLine(*screen), QStringLiteral("58 members"));

    // A refusal leaves the line empty, and the screen as it was.
    const auto refused = show(4);
    service->failAll<telegram_request::GetSupergroupFullInfo>(
        std::make_exception_ptr(TdlibException(400, "CHANNEL_PRIVATE")));
    QCoreApplication::processEvents();
    EXPECT_EQ(secondLine(*refused), QStringLiteral("58 members")) << "the store's count still stands";
}

TEST_F(ConversationBar, ALongTitleStaysOnOneLineCutShort)
{
    const QString title = QStringLiteral("Orchard / Growers / Cooperative of the Northern Valley Farms");
    service->apply(session_event::NewChat{chatOf(6, ChatKind::BasicGroup, 30, title.toStdString())});
    const auto screen = show(6, 360);
    const QLabel *label = screen->bar()->titleLabel();
    EXPECT_EQ(screen->bar()->title(), title);
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << "one line";
    EXPECT_EQ(label->accessibleName(), title) << "readers hear it whole";
    EXPECT_EQ(secondLine(*screen), QStringLiteral("12 members"));

    service->apply(session_event::ChatTitle{6, "Orchard"});
    EXPECT_EQ(label->text(), QStringLiteral("Orchard")) << "a new title shows";
}

} // namespace
} // namespace corvelle::testing
