// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen at the default window size, with no text cut and no control over another, judged
// by the layout's own geometry: each text's needed size (its font's metrics, or heightForWidth
// for wrapping text) against the widget that shows it, siblings against each other, everything
// against the window, and in the chat list each row's parts (the delegate's own geometry) against
// the row. The suite runs in every build at the default size and again in processes of its own
// (tests/CMakeLists.txt) at Qt's scale factor 2 and with a desktop font 1.5 times Qt's default,
// saving a picture of each screen into the test output folder.
#include "features/onboarding/presentation/auth_screen_harness.h"

#include "core/ui/badge.h"
#include "core/ui/filled_button.h"
#include "core/ui/text_button.h"
#include "core/ui/text_field.h"
#include "core/ui/theme.h"
#include "core/ui/wrapping_label.h"
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/chat_tile_delegate.h"
#include "support/session_fixtures.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "features/telegram/data/tdlib_errors.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

// ---- The checks ---------------------------------------------------------------------------

QString nameOf(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->accessibleName().isEmpty())
        name += QStringLiteral(" \"") + widget->accessibleName().left(40) + QLatin1Char('"');
    else if (auto *label = qobject_cast<const QLabel *>(widget))
        name += QStringLiteral(" \"") + label->text().left(40) + QLatin1Char('"');
    return name;
}

QString describe(const QSizeF &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

/// Whether `widget` lies in what a scroll area scrolls: its place there is not its place on
/// screen, and the scroll area clips it.
bool insideScrolledContent(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
            return true;
    }
    return false;
}

/// What a text-bearing widget's text needs that its geometry does not give; empty if it fits.
QStringList textProblems(const QWidget *widget)
{
    QStringList problems;
    auto cut = [&](const QString &what, const QSizeF &needed, const QSizeF &given) {
        if (needed.width() > given.width() || needed.height() > given.height())
            problems << nameOf(widget) + QStringLiteral(": ") + what + QStringLiteral(" needs ") + describe(needed)
                    + QStringLiteral(" but has ") + describe(given);
    };

    if (auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().isEmpty())
            return problems;
        const QRect box =
            label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        const QFontMetrics metrics = label->fontMetrics();
        if (label->wordWrap()) {
            // Its lines at its width, a word too long for a line broken inside it, as QLabel does.
            cut(QStringLiteral("its wrapped text"), QSizeF(0, label->heightForWidth(label->width())), label->size());
        } else {
            cut(QStringLiteral("its text"), metrics.size(0, label->text()), box.size());
        }
    } else if (auto *field = qobject_cast<const TextField *>(widget)) {
        const QMargins margins = field->textMargins();
        const int textHeight = field->contentsRect().height() - margins.top() - margins.bottom();
        cut(QStringLiteral("its text line"), QSizeF(0, field->fontMetrics().height()),
            QSizeF(field->width(), textHeight));
        // The label sits in a band twice the top margin high, across the outline.
        cut(QStringLiteral("its label"), QSizeF(0, QFontMetrics(typeStyle(TypeRole::BodySmall)).height()),
            QSizeF(field->width(), 2 * margins.top()));
    } else if (auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        if (!button->text().isEmpty()) {
            // The label's fractional advance: a box that rounds it down elides the label.
            const QFontMetricsF metrics(button->font());
            const QSizeF needed(metrics.horizontalAdvance(button->text()), metrics.height());
            if (auto *filled = qobject_cast<const FilledButton *>(button))
                cut(QStringLiteral("its label"), needed, filled->labelRect().size());
            else if (auto *text = qobject_cast<const TextButton *>(button))
                cut(QStringLiteral("its label"), needed, text->labelRect().size());
            else
                cut(QStringLiteral("its label"), needed, button->size());
        }
    }
    return problems;
}

/// Every visible widget of `window`: inside the window, its text fitting, clear of its siblings.
QStringList layoutProblems(QWidget *window)
{
    QStringList problems;
    const QRect windowRect = window->rect();
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window) || widget->isWindow() || insideScrolledContent(widget, window))
            continue;
        const QRect placed(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (!windowRect.contains(placed))
            problems << nameOf(widget) + QStringLiteral(" lies outside the window");
        problems << textProblems(widget);

        // Each pair of siblings once: this widget against the visible siblings after it.
        const QObjectList siblings = widget->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i) {
            auto *sibling = qobject_cast<QWidget *>(siblings[i]);
            if (sibling && sibling->isVisibleTo(window) && !sibling->isWindow()
                && widget->geometry().intersects(sibling->geometry()))
                problems << nameOf(widget) + QStringLiteral(" overlaps ") + nameOf(sibling);
        }
    }
    return problems;
}

/// A chat row's parts, where the delegate lays them out in `row`: inside the row above its
/// divider, each text fitting its place, and none over another.
QStringList chatRowProblems(const QRect &row, const QModelIndex &index)
{
    QStringList problems;
    const QString name = QStringLiteral("row %1 \"%2\"").arg(index.row()).arg(index.data().toString().left(30));
    const ChatTileDelegate::Geometry parts = ChatTileDelegate::geometry(row, index);
    const QRectF inside = QRectF(row).adjusted(0, 0, 0, -1); // the last pixel row is the divider's

    struct Part {
        QString what;
        QRectF rect;
    };
    const Part all[] = {{QStringLiteral("avatar"), parts.avatar},   {QStringLiteral("title"), parts.title},
                        {QStringLiteral("time"), parts.time},       {QStringLiteral("ticks"), parts.status},
                        {QStringLiteral("prefix"), parts.prefix},   {QStringLiteral("preview"), parts.preview},
                        {QStringLiteral("badge"), parts.badge},     {QStringLiteral("mention"), parts.mention},
                        {QStringLiteral("dot"), parts.dot},         {QStringLiteral("pin"), parts.pin},
                        {QStringLiteral("muted mark"), parts.muted}};
    for (const Part &part : all) {
        if (!part.rect.isEmpty() && !inside.contains(part.rect))
            problems << name + QStringLiteral(": the ") + part.what + QStringLiteral(" leaves the row");
    }
    for (std::size_t i = 0; i < std::size(all); ++i) {
        for (std::size_t j = i + 1; j < std::size(all); ++j) {
            if (all[i].rect.intersected(all[j].rect).isValid() && !all[i].rect.intersected(all[j].rect).isEmpty())
                problems << name + QStringLiteral(": the ") + all[i].what + QStringLiteral(" overlaps the ")
                        + all[j].what;
        }
    }

    auto lineFits = [&](const QString &what, const QFont &font, const QString &text, const QRectF &rect) {
        if (rect.isEmpty())
            return;
        const QFontMetricsF metrics(font);
        const QSizeF needed(metrics.horizontalAdvance(text), metrics.height());
        if (needed.width() > rect.width() || needed.height() > rect.height())
            problems << name + QStringLiteral(": the ") + what + QStringLiteral(" needs ") + describe(needed)
                    + QStringLiteral(" but has ") + describe(rect.size());
    };
    lineFits(QStringLiteral("title"), parts.titleFont, parts.shownTitle, parts.title);
    lineFits(QStringLiteral("time"), parts.timeFont, parts.shownTime, parts.time);
    lineFits(QStringLiteral("prefix"), parts.previewFont, parts.shownPrefix, parts.prefix);
    lineFits(QStringLiteral("preview"), parts.previewFont, parts.shownPreview, parts.preview);
    if (!parts.badge.isEmpty()) {
        const QFontMetricsF metrics(typeStyle(TypeRole::LabelSmall));
        const QString count = QString::number(index.data(ChatListModel::UnreadCountRole).value<qint64>());
        const QSizeF needed(metrics.horizontalAdvance(count), metrics.height());
        if (needed.width() > parts.badge.width() || needed.height() > parts.badge.height())
            problems << name + QStringLiteral(": the count needs ") + describe(needed)
                    + QStringLiteral(" but the badge has ") + describe(parts.badge.size());
    }
    return problems;
}

/// Every row that the list shows, and the rows against each other.
QStringList chatListProblems(QListView *view)
{
    QStringList problems;
    QRect previous;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        const QRect rect = view->visualRect(index);
        if (!rect.intersects(view->viewport()->rect()))
            continue;
        if (rect.left() < 0 || rect.right() >= view->viewport()->width())
            problems << QStringLiteral("row %1 is wider than the list").arg(row);
        if (previous.isValid() && previous.intersects(rect))
            problems << QStringLiteral("row %1 overlaps the row above").arg(row);
        previous = rect;
        problems << chatRowProblems(rect, index);
    }
    return problems;
}

// ---- The checks can fail -------------------------------------------------------------------

std::vector<std::string> toStd(const QStringList &problems)
{
    std::vector<std::string> lines;
    for (const QString &problem : problems)
        lines.push_back(problem.toStdString());
    return lines;
}

TEST(ReadableLayoutChecks, FlagEachKindOfFault)
{
    struct Case {
        const char *fault;
        std::function<void(QWidget &)> build; // into a 300x200 window
        const char *expected;                 // part of the problem that must be reported
    };
    const Case cases[] = {
        {"none", [](QWidget &window) { (new QLabel(QStringLiteral("Fits"), &window))->setGeometry(10, 10, 200, 40); },
         nullptr},
        {"a label lower than its line",
         [](QWidget &window) {
             auto *label = new QLabel(QStringLiteral("Cut"), &window);
             label->setGeometry(10, 10, 200, label->fontMetrics().height() - 3);
         },
         "its text needs"},
        {"a label narrower than its text",
         [](QWidget &window) {
             (new QLabel(QStringLiteral("A rather long line of text"), &window))->setGeometry(10, 10, 30, 40);
         },
         "its text needs"},
        {"a wrapping label lower than its lines",
         [](QWidget &window) {
             (new WrappingLabel(QStringLiteral("Several words that wrap onto more lines than fit"), &window))
                 ->setGeometry(10, 10, 80, 20);
         },
         "its wrapped text needs"},
        {"a button narrower than its label",
         [](QWidget &window) {
             (new QPushButton(QStringLiteral("Continue to the next step"), &window))->setGeometry(10, 10, 40, 40);
         },
         "its label needs"},
        {"overlapping siblings",
         [](QWidget &window) {
             (new QLabel(QStringLiteral("One"), &window))->setGeometry(10, 10, 100, 40);
             (new QLabel(QStringLiteral("Two"), &window))->setGeometry(60, 30, 100, 40);
         },
         "overlaps"},
        {"a label partly outside the window",
         [](QWidget &window) { (new QLabel(QStringLiteral("Out"), &window))->setGeometry(250, 10, 100, 40); },
         "outside the window"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        QWidget window;
        window.resize(300, 200);
        c.build(window);
        window.show();
        const std::vector<std::string> problems = toStd(layoutProblems(&window));
        if (!c.expected)
            EXPECT_THAT(problems, ::testing::IsEmpty());
        else
            EXPECT_THAT(problems, ::testing::Contains(::testing::HasSubstr(c.expected)));
    }

    // A chat row lower than its text, and one fitting.
    auto store = std::make_shared<SessionStore>();
    store->apply(session_event::NewChat{mainListChat(1, "Title", std::string("Preview"), 1500)});
    ChatListModel model(store, ChatListRef::main(), nullptr);
    const QModelIndex index = model.index(0, 0);
    EXPECT_THAT(toStd(chatRowProblems(QRect(0, 0, 480, textScaled(72)), index)), ::testing::IsEmpty());
    EXPECT_THAT(toStd(chatRowProblems(QRect(0, 0, 480, textScaled(30)), index)),
                ::testing::Contains(::testing::HasSubstr("leaves the row")));
    // So narrow a row that the badge runs into the avatar and the text column.
    EXPECT_THAT(toStd(chatRowProblems(QRect(0, 0, textScaled(100), textScaled(72)), index)),
                ::testing::Contains(::testing::HasSubstr("overlaps the badge")));
}

// ---- The screens ---------------------------------------------------------------------------

/// The desktop's default font for this run, when the environment names one in points
/// (CORVELLE_TEST_DESKTOP_FONT_POINTS, which tests/CMakeLists.txt sets to 1.5 times Qt's 9):
/// set as the application font before the theme replaces it, as the desktop would.
std::optional<qreal> desktopFontPoints()
{
    bool ok = false;
    const qreal points = qEnvironmentVariable("CORVELLE_TEST_DESKTOP_FONT_POINTS").toDouble(&ok);
    return ok && points > 0 ? std::optional(points) : std::nullopt;
}

/// The run's sizes, for the pictures' names: "default", "scale-2", "font-13.5pt".
QString variant()
{
    if (const std::optional<qreal> points = desktopFontPoints())
        return QStringLiteral("font-%1pt").arg(*points);
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        return QStringLiteral("scale-") + qEnvironmentVariable("QT_SCALE_FACTOR");
    return QStringLiteral("default");
}

struct Chat {
    std::string title;
    std::optional<std::string> preview;
    std::int32_t unread;
};

Chat chat(std::string title, std::optional<std::string> preview, std::int32_t unread)
{
    return Chat{std::move(title), std::move(preview), unread};
}

Json codeState()
{
    Json info = {{"@type", "authenticationCodeInfo"},
                 {"phone_number", "+44 20 7946 0000"},
                 {"type", {{"@type", "authenticationCodeTypeSms"}, {"length", 5}}},
                 {"next_type", {{"@type", "authenticationCodeTypeCall"}, {"length", 5}}},
                 {"timeout", 60}};
    return authorizationStateWith({{"@type", "authorizationStateWaitCode"}, {"code_info", info}});
}

Json passwordState(const std::string &pattern = "")
{
    return authorizationStateWith({{"@type", "authorizationStateWaitPassword"},
                                   {"password_hint", "the name of my first cat"},
                                   {"has_recovery_email_address", true},
                                   {"has_passport_data", false},
                                   {"recovery_email_address_pattern", pattern}});
}

struct ScreenCase {
    std::string name;
    QString route;
    /// Brings the screen to the state to check, once the window shows its route.
    std::function<void(AppHarness &, FakeTelegramService &)> reach;

    friend void PrintTo(const ScreenCase &screen, std::ostream *out) { *out << screen.name; }
};

/// A sign-in screen after TDLib has started and sent `state`.
ScreenCase signIn(std::string name, Json state)
{
    return {std::move(name), QStringLiteral("/auth"), [state](AppHarness &app, FakeTelegramService &service) {
                service.completeInitialize();
                app.settle();
                service.publish(JsonObject(state));
                app.settle();
            }};
}

/// The chat list once `chats` have loaded.
ScreenCase chatList(std::string name, std::vector<Chat> chats)
{
    return {std::move(name), QStringLiteral("/main"), [chats](AppHarness &app, FakeTelegramService &service) {
                ChatId id = 0;
                for (const Chat &one : chats) {
                    ++id;
                    service.apply(session_event::NewChat{mainListChat(id, one.title, one.preview, one.unread)});
                }
                service.answerAll<telegram_request::LoadChats>(ChatsLoaded::All);
                app.settle();
            }};
}

std::vector<ScreenCase> screens()
{
    const std::string longWord = "Supercalifragilisticexpialidocious";
    return {
        {"welcome", QStringLiteral("/"), [](AppHarness &, FakeTelegramService &) {}},
        signIn("phone-number", authorizationState("authorizationStateWaitPhoneNumber")),
        {"phone-number-rejected", QStringLiteral("/auth"),
         [](AppHarness &app, FakeTelegramService &service) {
             service.completeInitialize();
             app.settle();
             service.publish(JsonObject(authorizationState("authorizationStateWaitPhoneNumber")));
             app.settle();
             typeAndContinue(app, QStringLiteral("+44 20 7946 0000"));
             service.answerSubmission(0, std::make_exception_ptr(tdlibExceptionFrom(400, "PHONE_NUMBER_BANNED")));
             app.settle();
         }},
        signIn("code", codeState()),
        signIn("email-address", authorizationState("authorizationStateWaitEmailAddress")),
        signIn("email-code",
               authorizationStateWith({{"@type", "authorizationStateWaitEmailCode"},
                                       {"allow_apple_id", false},
                                       {"allow_google_id", false},
                                       {"code_info",
                                        {{"@type", "emailAddressAuthenticationCodeInfo"},
                                         {"email_address_pattern", "a***@example.com"},
                                         {"length", 6}}}})),
        signIn("registration",
               authorizationStateWith(
                   {{"@type", "authorizationStateWaitRegistration"},
                    {"terms_of_service",
                     {{"text",
                       {{"@type", "formattedText"},
                        {"text", "Telegram's terms of service, at some length. " + std::string(2000, 'x')},
                        {"entities", Json::array()}}},
                      {"min_user_age", 0},
                      {"show_popup", false}}}})),
        signIn("password", passwordState()),
        {"password-recovery", QStringLiteral("/auth"),
         [](AppHarness &app, FakeTelegramService &service) {
             service.completeInitialize();
             app.settle();
             service.publish(JsonObject(passwordState()));
             app.settle();
             app.click(QStringLiteral("Forgot password?"));
             service.answerSubmission(0);
             service.publish(JsonObject(passwordState("a***@example.com")));
             app.settle();
         }},
        signIn("qr-code",
               authorizationStateWith({{"@type", "authorizationStateWaitOtherDeviceConfirmation"},
                                       {"link", "tg://login?token=AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA"}})),
        signIn(
            "api-credentials-missing",
            {{"@type", "x.apiCredentialsMissing"}, {"authorization_state", {{"@type", "authorizationStateWaitCode"}}}}),
        signIn("premium-purchase", authorizationState("authorizationStateWaitPremiumPurchase")),
        {"tdlib-failed", QStringLiteral("/auth"),
         [](AppHarness &app, FakeTelegramService &service) {
             service.failInitialize(std::make_exception_ptr(TdlibException(500, "the client is gone")));
             app.settle();
         }},
        chatList(
            "chat-list",
            {chat("Saved Messages", std::nullopt, 0), chat("Ann Lee", std::string("See you at eight"), 1),
             chat("Project group", std::string("Who has the keys to the lab? I left mine at home again, sorry"), 42),
             chat("Announcements", std::string("The release is out"), 1500),
             chat("A title long enough to wrap onto a second line in a window of this width, and then some",
                  std::string("hi"), 12345),
             chat(longWord + longWord, std::string(longWord), 999)}),
        chatList("chat-list-empty", {}),
        {"chat-list-error", QStringLiteral("/main"),
         [](AppHarness &app, FakeTelegramService &service) {
             service.failAll<telegram_request::LoadChats>(
                 std::make_exception_ptr(TdlibException(400, "CHAT_LIST_UNAVAILABLE: the list cannot be loaded")));
             app.settle();
         }},
    };
}

class ReadableLayout : public ::testing::TestWithParam<ScreenCase> {
protected:
    void SetUp() override
    {
        if (const std::optional<qreal> points = desktopFontPoints()) {
            QFont desktop = _applicationFont;
            desktop.setPointSizeF(*points);
            QApplication::setFont(desktop);
            // The run is at the size it claims, or it checks nothing new.
            ASSERT_NEAR(textScale(), *points / 9, 1e-6);
        }
    }

    void TearDown() override { QApplication::setFont(_applicationFont); }

private:
    const QFont _applicationFont = QApplication::font();
};

TEST_P(ReadableLayout, NoTextIsCutAndNoControlOverlapsAnother)
{
    const ScreenCase &screen = GetParam();
    auto service = std::make_shared<FakeTelegramService>();
    AppHarness app(AppHarness::Options{.initialRoute = screen.route, .service = service});
    screen.reach(app, *service);
    ASSERT_EQ(app.window->size(), QSize(480, 800));
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2")) {
        ASSERT_EQ(app.window->devicePixelRatio(), 2.0);
    }
    app.saveScreenshot(QStringLiteral("readable-%1-%2").arg(QString::fromStdString(screen.name), variant()));

    QStringList problems = layoutProblems(app.window.get());
    if (auto *view = app.find<QListView>())
        problems << chatListProblems(view);
    EXPECT_THAT(toStd(problems), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Screens, ReadableLayout, ::testing::ValuesIn(screens()),
                         [](const ::testing::TestParamInfo<ScreenCase> &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace corvelle::testing
