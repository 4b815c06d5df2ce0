// SPDX-License-Identifier: GPL-3.0-or-later
// The signed-in shell in the whole program: the window, the real bridge and bindings, and the
// fake TDLib library playing an account with three chats. Panes as the window's width asks,
// stepping through chats by key, and signing out back to a new client's phone form.
#include "features/connection/presentation/connection_settings_dialog.h"
#include "app/messenger_shell.h"
#include "app/window_geometry.h"
#include "core/ui/message_dialog.h"
#include "core/ui/text_field.h"
#include "features/chats/presentation/chat_list_screen.h"
#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/conversation_screen.h"
#include "features/conversation/presentation/message_composer.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "support/app_harness.h"
#include "support/fake_tdjson_control.h"
#include "support/task.h"

#include "../features/telegram/data/bridge_fixture.h"

#include <QDateTime>
#include <QListView>
#include <QTabBar>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

const TelegramApiCredentials kShellCredentials{12345, "0123456789abcdef0123456789abcdef"};

struct PlayedChat {
    std::int64_t id;
    const char *title;
    int unread;
};
/// In the list's order: Ann first, then Bob (two unread), then Cat.
constexpr PlayedChat kChats[] = {{1, "Ann", 0}, {2, "Bob", 2}, {3, "Cat", 0}};

Json authorization(const char *state)
{
    return {{"@type", "updateAuthorizationState"}, {"authorization_state", {{"@type", state}}}};
}

Json chatJson(const PlayedChat &chat, int order)
{
    return {{"@type", "chat"},
            {"id", chat.id},
            {"type", {{"@type", "chatTypePrivate"}, {"user_id", chat.id}}},
            {"title", chat.title},
            {"positions",
             {{{"@type", "chatPosition"}, {"list", {{"@type", "chatListMain"}}}, {"order", std::to_string(order)}}}},
            {"unread_count", chat.unread},
            {"last_read_inbox_message_id", 0},
            {"last_read_outbox_message_id", 0}};
}

Json folder(int id, const char *name)
{
    return {{"@type", "chatFolderInfo"},
            {"id", id},
            {"name",
             {{"@type", "chatFolderName"},
              {"text", {{"@type", "formattedText"}, {"text", name}, {"entities", Json::array()}}},
              {"animate_custom_emoji", false}}},
            {"icon", {{"@type", "chatFolderIcon"}, {"name", name}}},
            {"color_id", -1},
            {"is_shareable", false},
            {"has_my_invite_links", false}};
}

/// Ann's chat's history, newest first: a short exchange of today.
Json annHistory()
{
    const char *texts[] = {"Are we still on for the climb?", "Yes! Bring the long rope.", "See you at seven"};
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    Json messages = Json::array();
    for (int i = 2; i >= 0; --i)
        messages.push_back(
            {{"@type", "message"},
             {"id", i + 1},
             {"chat_id", 1},
             {"sender_id", {{"@type", "messageSenderUser"}, {"user_id", i == 1 ? 99 : 1}}},
             {"is_outgoing", i == 1},
             {"date", now - (3 - i) * 60},
             {"content",
              {{"@type", "messageText"},
               {"text", {{"@type", "formattedText"}, {"text", texts[i]}, {"entities", Json::array()}}}}}});
    return messages;
}

/// Plays TDLib: a signed-in account on the first client, with a folder of the user's and Ann's
/// short history; after "logOut", the states TDLib goes through to "Closed", or a refusal while
/// `refuseLogOut` is set; a later client starts over at the phone number.
void playTdlib(FakeTdjson &fake, const bool &refuseLogOut)
{
    fake.setResponder([&fake, &refuseLogOut, clients = 0, chatsSent = false](const Json &request) mutable {
        const std::string type = request.value("@type", "");
        auto reply = [&](Json object) {
            if (request.contains("@extra"))
                object["@extra"] = request["@extra"];
            fake.pushObject(object);
        };
        if (type == "setLogVerbosityLevel" && !request.contains("@extra")) {
            ++clients;
            fake.pushObject(authorization("authorizationStateWaitTdlibParameters"));
        } else if (type == "setTdlibParameters") {
            // As TDLib does: the new state first, then the answer.
            fake.pushObject(
                authorization(clients == 1 ? "authorizationStateReady" : "authorizationStateWaitPhoneNumber"));
            reply({{"@type", "ok"}});
        } else if (type == "loadChats") {
            if (chatsSent)
                return reply({{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
            chatsSent = true;
            fake.pushObject({{"@type", "updateChatFolders"},
                             {"chat_folders", {folder(3, "Climbing"), folder(4, "Family")}},
                             {"main_chat_list_position", 0},
                             {"are_tags_enabled", false}});
            int order = 300;
            for (const PlayedChat &chat : kChats) {
                Json played = chatJson(chat, order--);
                if (chat.id == 1)
                    played["last_message"] = annHistory()[0];
                fake.pushObject({{"@type", "updateNewChat"}, {"chat", played}});
            }
            reply({{"@type", "ok"}});
        } else if (type == "getChatHistory") {
            const bool first = request.value("from_message_id", std::int64_t(0)) == 0;
            const Json messages =
                request.value("chat_id", std::int64_t(0)) == 1 && first ? annHistory() : Json::array();
            reply({{"@type", "messages"}, {"total_count", messages.size()}, {"messages", messages}});
        } else if (type == "logOut" && refuseLogOut) {
            reply({{"@type", "error"}, {"code", 500}, {"message", "Internal Server Error"}});
        } else if (type == "logOut") {
            fake.pushObject(authorization("authorizationStateLoggingOut"));
            reply({{"@type", "ok"}});
            fake.pushObject(authorization("authorizationStateClosing"));
            fake.pushObject(authorization("authorizationStateClosed"));
        } else if (request.contains("@extra")) {
            reply({{"@type", "ok"}});
        }
    });
}

class MessengerShellTest : public ::testing::Test {
protected:
    void start(QSize size, std::function<void(ServiceScope &)> prepareScope = nullptr)
    {
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        playTdlib(fake, refuseLogOut);
        app.emplace(AppHarness::Options{.initialRoute = QStringLiteral("/auth"),
                                        .createService =
                                            [this] {
                                                bridges.push_back(std::make_shared<TdlibBridge>(kShellCredentials));
                                                return bridges.back();
                                            },
                                        .size = size,
                                        .prepareScope = std::move(prepareScope)});
        ASSERT_TRUE(runUntil([&] { return shell() && list() && list()->model()->rowCount() == 3; }))
            << ::testing::PrintToString(fake.sentTexts());
    }

    void TearDown() override
    {
        // The window goes while requests may wait (closing the chat, say): the bridge's disposal
        // ends them, and then nothing holds a bridge past the test.
        if (shell())
            shell()->closeChat();
        app.reset();
        for (const auto &bridge : bridges) {
            awaitTask(bridge->dispose());
            EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*bridge), 0u);
        }
        fake.interruptReceive();
        for (const auto &bridge : bridges)
            EXPECT_TRUE(runUntil([&] { return bridge.use_count() == 1; }));
        bridges.clear();
    }

    MessengerShell *shell() const { return app ? app->window->findChild<MessengerShell *>() : nullptr; }
    /// The main list's view: the first made with the list's name.
    QListView *list() const
    {
        if (!shell())
            return nullptr;
        for (QListView *view : shell()->chatList()->findChildren<QListView *>())
            if (view->accessibleName() == QStringLiteral("Chats"))
                return view;
        return nullptr;
    }
    bool visible(QWidget *widget) const { return widget && widget->isVisibleTo(app->window.get()); }
    bool placeholderShows() const
    {
        return app->visibleTexts().contains(QStringLiteral("Select a chat to start messaging"));
    }
    ChatId openChat() const { return shell()->conversation() ? shell()->conversation()->chatId() : 0; }

    void resize(int width)
    {
        app->window->resize(width, 700);
        app->settle();
    }

    void openByClick(int row)
    {
        QListView *view = list();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
        ASSERT_TRUE(runUntil([&] { return shell()->conversation() != nullptr; }));
        app->settle();
    }

    QTemporaryDir dataHome;
    FakeTdjson fake;
    bool refuseLogOut = false;
    std::vector<std::shared_ptr<TdlibBridge>> bridges;
    std::optional<AppHarness> app;
};

TEST_F(MessengerShellTest, WideTheListAndTheChatStandSideBySideNarrowOnePaneShows)
{
    start({1000, 700});
    EXPECT_TRUE(shell()->showsTwoPanes());
    EXPECT_TRUE(visible(list()));
    EXPECT_TRUE(placeholderShows()) << "no chat open yet";

    openByClick(1);
    EXPECT_EQ(openChat(), 2);
    EXPECT_TRUE(visible(list())) << "the list stays beside the conversation";
    EXPECT_TRUE(visible(shell()->conversation()));
    EXPECT_FALSE(placeholderShows());
    EXPECT_EQ(list()->currentIndex().row(), 1) << "the open chat's row is current";
    EXPECT_EQ(app->find<QAbstractButton>(QStringLiteral("Back")), nullptr) << "no way back needed beside the list";

    // Esc closes the conversation; the placeholder comes back and the list has the focus.
    QTest::keyClick(shell()->conversation()->composer()->field(), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return shell()->conversation() == nullptr; }));
    app->settle();
    EXPECT_TRUE(placeholderShows());
    EXPECT_EQ(QApplication::focusWidget(), list());
}

TEST_F(MessengerShellTest, TwoPanesWithAFolderRowAndAConversation)
{
    start({1000, 700});
    ASSERT_TRUE(runUntil([&] { return app->find<QTabBar>() != nullptr; })) << "the folders' tabs";
    openByClick(0);
    ASSERT_TRUE(runUntil([&] { return shell()->conversation()->model()->rowCount() >= 3; }));
    app->settle();
    EXPECT_TRUE(visible(list()));
    EXPECT_EQ(shell()->conversation()->chatId(), 1);
    app->saveScreenshot(QStringLiteral("two-panes"));
}

TEST_F(MessengerShellTest, TermsOfServiceAfterSigningInAreAcceptedOrLeftForLater)
{
    start({1000, 700});
    const auto terms = [](const char *id) {
        return Json{
            {"@type", "updateTermsOfService"},
            {"terms_of_service_id", id},
            {"terms_of_service",
             {{"@type", "termsOfService"},
              {"text", {{"@type", "formattedText"}, {"text", "Be kind to one another."}, {"entities", Json::array()}}},
              {"min_user_age", 16},
              {"show_popup", true}}}};
    };
    // "Later" closes them and sends nothing; they come again with TDLib's next start.
    fake.pushObject(terms("7.first"));
    ASSERT_TRUE(runUntil([&] { return shell()->termsDialog() && shell()->termsDialog()->isVisible(); }));
    QDialog *dialog = shell()->termsDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Terms of service"));
    EXPECT_EQ(dialog->findChild<QPlainTextEdit *>()->toPlainText(), "Be kind to one another.");
    const auto button = [&](const char *text) {
        for (QPushButton *each : shell()->termsDialog()->findChildren<QPushButton *>())
            if (each->text() == QLatin1String(text))
                return each;
        return static_cast<QPushButton *>(nullptr);
    };
    ASSERT_NE(button("Later"), nullptr);
    button("Later")->click();
    ASSERT_TRUE(runUntil([&] { return shell()->termsDialog() == nullptr; }));
    EXPECT_TRUE(fake.sentOfType("acceptTermsOfService").empty());

    // New terms show again; Accept sends their id.
    fake.pushObject(terms("7.second"));
    ASSERT_TRUE(runUntil([&] { return shell()->termsDialog() != nullptr; }));
    button("Accept")->click();
    ASSERT_TRUE(runUntil([&] { return !fake.sentOfType("acceptTermsOfService").empty(); }));
    EXPECT_EQ(fake.sentOfType("acceptTermsOfService").at(0)["terms_of_service_id"], "7.second");
    EXPECT_TRUE(runUntil([&] { return shell()->termsDialog() == nullptr; }));
}

TEST_F(MessengerShellTest, NarrowOnePaneShowsAtATime)
{
    start({480, 700});
    EXPECT_FALSE(shell()->showsTwoPanes());
    EXPECT_FALSE(placeholderShows()) << "one pane: the list alone";
    openByClick(2);
    EXPECT_EQ(openChat(), 3);
    EXPECT_FALSE(visible(list())) << "the conversation takes the list's place";
    EXPECT_NE(app->find<QAbstractButton>(QStringLiteral("Back")), nullptr);
    app->click(QStringLiteral("Back"));
    ASSERT_TRUE(runUntil([&] { return visible(list()); }));
    EXPECT_EQ(list()->currentIndex().row(), 2);
    EXPECT_EQ(QApplication::focusWidget(), list());

    // Esc from the field closes it as well, back to the same row with the focus. Rows that
    // changed meanwhile are laid out in their places, one under the other.
    openByClick(1);
    fake.pushObject(
        {{"@type", "updateChatReadInbox"}, {"chat_id", 2}, {"last_read_inbox_message_id", 0}, {"unread_count", 7}});
    fake.pushObject(
        {{"@type", "updateChatReadInbox"}, {"chat_id", 1}, {"last_read_inbox_message_id", 0}, {"unread_count", 3}});
    app->settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return visible(list()); }));
    app->settle();
    EXPECT_EQ(list()->currentIndex().row(), 1);
    EXPECT_EQ(QApplication::focusWidget(), list());
    int top = 0;
    for (int row = 0; row < 3; ++row) {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        EXPECT_EQ(rect.top(), top) << row;
        EXPECT_EQ(rect.width(), list()->viewport()->width()) << row;
        top = rect.bottom() + 1;
    }
}

TEST_F(MessengerShellTest, ResizingAcrossTheThresholdKeepsTheOpenChatAndTheCurrentRow)
{
    start({1000, 700});
    openByClick(1);
    ConversationScreen *open = shell()->conversation();

    resize(MessengerShell::kTwoPaneWidth - 1);
    EXPECT_FALSE(shell()->showsTwoPanes());
    EXPECT_EQ(shell()->conversation(), open) << "the same conversation, not a new one";
    EXPECT_TRUE(visible(open));
    EXPECT_FALSE(visible(list()));
    EXPECT_TRUE(open->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == open);

    resize(MessengerShell::kTwoPaneWidth);
    EXPECT_TRUE(shell()->showsTwoPanes());
    EXPECT_EQ(shell()->conversation(), open);
    EXPECT_TRUE(visible(list()));
    EXPECT_EQ(list()->currentIndex().row(), 1);
    EXPECT_EQ(fake.sentOfType("openChat").size(), 1u) << "TDLib heard of one opening only";
}

TEST_F(MessengerShellTest, KeysStepThroughTheChatsAndToTheUnreadOnes)
{
    start({1000, 700});
    QWidget *focus = list();
    focus->setFocus();
    const struct {
        QKeyCombination key;
        ChatId opened;
    } steps[] = {
        {Qt::CTRL | Qt::Key_Tab, 1}, // nothing open, nothing current: the first chat
        {Qt::CTRL | Qt::Key_Tab, 2},
        {Qt::CTRL | Qt::Key_Tab, 3},
        {Qt::CTRL | Qt::Key_Tab, 3}, // nothing past the end
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, 2},
        {Qt::ALT | Qt::Key_Up, 2},   // no unread chat above Bob
        {Qt::ALT | Qt::Key_Down, 2}, // nor below
    };
    for (const auto &step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key.key(), step.key.keyboardModifiers());
        app->settle();
        EXPECT_EQ(openChat(), step.opened) << QKeySequence(step.key).toString().toStdString();
    }
    // From Ann, the next unread chat is Bob.
    shell()->openChat(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    app->settle();
    EXPECT_EQ(openChat(), 2);
}

TEST_F(MessengerShellTest, KeysStepThroughTheChatsFromTheComposerAndTypingGoesOnInTheNextOne)
{
    start({1000, 700});
    shell()->openChat(3);
    app->settle();
    // Ctrl+Shift+Tab as X11 reports it (Backtab) and as other platforms do (Tab with Shift).
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        ChatId opened;
    } steps[] = {
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 2},
    };
    for (const auto &step : steps) {
        const std::string name = QKeySequence(step.key | step.modifiers).toString().toStdString();
        ASSERT_EQ(QApplication::focusWidget(), shell()->conversation()->composer()->field()) << name;
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        app->settle();
        ASSERT_EQ(openChat(), step.opened) << name;
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
        EXPECT_EQ(shell()->conversation()->composer()->field()->toPlainText(), QStringLiteral("typed")) << name;
        shell()->conversation()->composer()->field()->clear();
    }
}

TEST_F(MessengerShellTest, TheDividerIsKeptWithTheWindowsSettings)
{
    QTemporaryDir folder;
    const auto settings =
        std::make_shared<QSettings>(folder.filePath(QStringLiteral("window.ini")), QSettings::IniFormat);
    saveChatListWidth(*settings, 400);
    start({1000, 700}, [settings](ServiceScope &scope) {
        scope.overrideWith(windowSettingsProvider, [settings](CreationContext &) { return settings; });
    });
    ASSERT_TRUE(shell()->showsTwoPanes());
    EXPECT_EQ(shell()->splitter()->sizes().value(0), 400) << "the list as wide as last left";

    // Dragging the divider keeps the new width.
    QSplitterHandle *handle = shell()->splitter()->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(-80, 0)),
                     handle->mapToGlobal(QPointF(grip + QPoint(-80, 0))), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(-80, 0));
    const int dragged = shell()->splitter()->sizes().value(0);
    EXPECT_NEAR(dragged, 320, 4) << "dragged 80 pixels to the left";
    EXPECT_EQ(savedChatListWidth(*settings), dragged);
}

TEST_F(MessengerShellTest, TheMenusConnectionSettingsOpensOneDialogOnTheSameClient)
{
    start({1000, 700});
    auto *menuButton = app->find<QAbstractButton>(QStringLiteral("Menu"));
    ASSERT_NE(menuButton, nullptr);
    QAction *settings = menuButton->findChild<QMenu *>()->actions().value(0);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->text(), QStringLiteral("Connection settings…"));
    settings->trigger();
    settings->trigger();
    app->settle();
    const auto dialogs = app->window->findChildren<ConnectionSettingsDialog *>();
    ASSERT_EQ(dialogs.size(), 1u) << "the second choice brings the open one forward";
    EXPECT_TRUE(dialogs[0]->isVisible());
    EXPECT_EQ(bridges.size(), 1u);
    dialogs[0]->close();
    app->settle();
    EXPECT_TRUE(app->window->findChildren<ConnectionSettingsDialog *>().isEmpty());
}

TEST_F(MessengerShellTest, SigningOutAsksThenStartsANewClientAtThePhoneFormWithAnEmptyStore)
{
    start({1000, 700});
    openByClick(0);
    ASSERT_EQ(bridges.size(), 1u);

    // The menu's "Sign out…" asks first; Cancel sends nothing.
    auto *menuButton = app->find<QAbstractButton>(QStringLiteral("Menu"));
    ASSERT_NE(menuButton, nullptr);
    const auto chooseSignOut = [&] {
        QMenu *menu = menuButton->findChild<QMenu *>();
        EXPECT_NE(menu, nullptr);
        menu->actions().value(1)->trigger();
        app->settle();
        auto *question = qobject_cast<MessageDialog *>(QApplication::activeModalWidget());
        EXPECT_NE(question, nullptr);
        if (question)
            EXPECT_EQ(question->text(), QStringLiteral("Sign out of Telegram on this computer?"));
        return question;
    };
    QTest::mouseClick(menuButton, Qt::LeftButton);
    ASSERT_EQ(menuButton->findChild<QMenu *>()->actions().value(1)->text(), QStringLiteral("Sign out…"));
    menuButton->findChild<QMenu *>()->hide();
    MessageDialog *question = chooseSignOut();
    ASSERT_NE(question, nullptr);
    ASSERT_EQ(question->defaultButton()->text(), QStringLiteral("Cancel")) << "the safe choice is the default";
    question->defaultButton()->click();
    app->settle();
    EXPECT_TRUE(fake.sentOfType("logOut").empty());
    EXPECT_NE(shell(), nullptr);

    question = chooseSignOut();
    ASSERT_NE(question, nullptr);
    // The press may end the dialog and its buttons at once: nothing of it is touched after.
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == QStringLiteral("Sign out")) {
            button->click();
            break;
        }
    }

    // TDLib closes the client; a new one starts on the same data folder and asks for a number.
    ASSERT_TRUE(runUntil([&] { return app->find<TextField>(QStringLiteral("Phone number")) != nullptr; }))
        << bridges.size() << " clients; " << ::testing::PrintToString(fake.sentTexts());
    EXPECT_EQ(fake.sentOfType("logOut").size(), 1u);
    EXPECT_EQ(shell(), nullptr) << "nothing of the account stays on screen";
    EXPECT_EQ(app->router().location(), QStringLiteral("/auth"));
    ASSERT_EQ(bridges.size(), 2u) << "a new client";
    EXPECT_EQ(fake.clientsCreated(), 2);
    EXPECT_TRUE(bridges.back()->session()->state().chats.empty()) << "and an empty store";
    EXPECT_TRUE(app->scope().read(telegramServiceProvider)->session()->state().chats.empty());
    const auto closes = fake.sentOfType("close");
    EXPECT_TRUE(closes.empty()) << "a closed client is not asked to close";
    EXPECT_FALSE(app->visibleTexts().contains(QStringLiteral("You were signed out."))) << "the user asked for it";
}

TEST_F(MessengerShellTest, ASessionEndedElsewhereStartsOverAtThePhoneFormAndSaysSo)
{
    start({1000, 700});
    openByClick(0);

    // The connection settings, open as it happens, go with the client they speak to.
    app->find<QAbstractButton>(QStringLiteral("Menu"))->findChild<QMenu *>()->actions().value(0)->trigger();
    app->settle();
    ASSERT_EQ(app->window->findChildren<ConnectionSettingsDialog *>().size(), 1u);

    // Ended from another device: TDLib logs out and closes the client by itself.
    fake.pushObject(authorization("authorizationStateLoggingOut"));
    fake.pushObject(authorization("authorizationStateClosing"));
    fake.pushObject(authorization("authorizationStateClosed"));
    ASSERT_TRUE(runUntil([&] { return app->find<TextField>(QStringLiteral("Phone number")) != nullptr; }))
        << bridges.size() << " clients; " << ::testing::PrintToString(fake.sentTexts());
    EXPECT_EQ(shell(), nullptr);
    ASSERT_EQ(bridges.size(), 2u) << "a new client";
    EXPECT_EQ(fake.clientsCreated(), 2);
    EXPECT_TRUE(app->scope().read(telegramServiceProvider)->session()->state().chats.empty()) << "and an empty store";
    EXPECT_TRUE(app->visibleTexts().contains(QStringLiteral("You were signed out.")))
        << app->visibleTexts().join(" | ").toStdString();
    EXPECT_TRUE(fake.sentOfType("logOut").empty());
    EXPECT_TRUE(app->window->findChildren<ConnectionSettingsDialog *>().isEmpty()) << "no dialog on the old client";

    // Once signing in goes past the phone number, the notice has served.
    fake.pushObject(authorization("authorizationStateWaitCode"));
    ASSERT_TRUE(runUntil([&] { return app->find<TextField>(QStringLiteral("Login code")) != nullptr; }));
    app->click(QStringLiteral("Use another phone number"));
    ASSERT_NE(app->find<TextField>(QStringLiteral("Phone number")), nullptr);
    EXPECT_FALSE(app->visibleTexts().contains(QStringLiteral("You were signed out.")));
}

TEST_F(MessengerShellTest, ARefusedSignOutSaysWhyAndASessionEndedLaterStillSaysSo)
{
    refuseLogOut = true;
    start({1000, 700});
    app->find<QAbstractButton>(QStringLiteral("Menu"))->findChild<QMenu *>()->actions().value(1)->trigger();
    app->settle();
    auto *question = qobject_cast<MessageDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(question, nullptr);
    // The press may end the dialog and its buttons at once: nothing of it is touched after.
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == QStringLiteral("Sign out")) {
            button->click();
            break;
        }
    }

    MessageDialog *refusal = nullptr;
    ASSERT_TRUE(runUntil([&] {
        refusal = qobject_cast<MessageDialog *>(QApplication::activeModalWidget());
        return refusal && refusal != question;
    }));
    EXPECT_EQ(refusal->text(), QStringLiteral("Could not sign out: Internal Server Error"));
    EXPECT_EQ(fake.sentOfType("logOut").size(), 1u);
    refusal->close();
    app->settle();
    EXPECT_NE(shell(), nullptr) << "the session goes on";

    // The session ends from elsewhere later: that close was not the user's.
    fake.pushObject(authorization("authorizationStateLoggingOut"));
    fake.pushObject(authorization("authorizationStateClosing"));
    fake.pushObject(authorization("authorizationStateClosed"));
    ASSERT_TRUE(runUntil([&] { return app->find<TextField>(QStringLiteral("Phone number")) != nullptr; }));
    EXPECT_TRUE(app->visibleTexts().contains(QStringLiteral("You were signed out.")))
        << app->visibleTexts().join(" | ").toStdString();
}

} // namespace
} // namespace corvelle::testing
