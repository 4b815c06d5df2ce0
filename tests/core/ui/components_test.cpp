// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/app_bar.h"
#include "core/ui/badge.h"
#include "core/ui/circular_progress.h"
#include "core/ui/divider.h"
#include "core/ui/filled_button.h"
#include "core/ui/icon_button.h"
#include "core/ui/material_color.h"
#include "core/ui/message_panel.h"
#include "core/ui/text_button.h"
#include "core/ui/text_field.h"
#include "core/ui/text_field_model.h"
#include "core/ui/theme.h"
#include "support/contrast.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QtMath>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace corvelle {
namespace {

using testing::contrastRatio;

const ColorScheme &scheme()
{
    return ColorScheme::appScheme();
}

QRgb rgb(Argb argb)
{
    return toQColor(argb).rgb();
}

/// Saves a picture of `widget` into the test output folder, when one is named.
void savePicture(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("CORVELLE_TEST_OUTPUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(folder + QStringLiteral("/component_") + name + QStringLiteral(".png"));
}

/// A widget rendered at device pixel ratio 1, so that pixel coordinates are widget coordinates.
QImage render(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QString accessibleNameOf(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

/// A shown top-level window that owns what is put in it.
struct Window {
    QWidget widget;
    QVBoxLayout *layout = new QVBoxLayout(&widget);

    template<typename W>
    W *add(W *child)
    {
        layout->addWidget(child);
        return child;
    }

    bool showActive()
    {
        widget.setPalette(themePalette());
        widget.resize(360, 240);
        widget.show();
        QApplication::setActiveWindow(&widget);
        return QTest::qWaitForWindowActive(&widget);
    }
};

// ---- Text field and its model --------------------------------------------------------------

TEST(TextField, RoundTripsTextCursorAndSelectionThroughTheModelAcrossARecreatedField)
{
    TextFieldModel model;
    Window window;
    auto *first = window.add(new TextField(QStringLiteral("Phone number"), &model));
    ASSERT_TRUE(window.showActive());
    first->setFocus();

    QTest::keyClicks(first, QStringLiteral("hello world"));
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(first, Qt::Key_Left, Qt::ShiftModifier);
    // A selection made backwards: anchored at the end, cursor before "world".
    EXPECT_EQ(model.text(), QStringLiteral("hello world"));
    EXPECT_EQ(model.anchorPosition(), 11);
    EXPECT_EQ(model.cursorPosition(), 6);
    EXPECT_EQ(model.selectedText(), QStringLiteral("world"));

    // The body is rebuilt: a new field over the same model.
    delete first;
    auto *second = window.add(new TextField(QStringLiteral("Phone number"), &model));
    second->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(second->text(), QStringLiteral("hello world"));
    EXPECT_EQ(second->cursorPosition(), 6);
    EXPECT_EQ(second->selectedText(), QStringLiteral("world"));
    EXPECT_FALSE(second->isUndoAvailable()); // the restored text is no edit to undo

    // The direction survived too: extending moves the cursor end, not the anchor.
    QTest::keyClick(second, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(second->selectedText(), QStringLiteral(" world"));
    EXPECT_EQ(model.anchorPosition(), 11);
    EXPECT_EQ(model.cursorPosition(), 5);

    QTest::keyClicks(second, QStringLiteral("X"));
    EXPECT_EQ(model.text(), QStringLiteral("helloX"));
    EXPECT_EQ(model.cursorPosition(), 6);
    EXPECT_FALSE(model.hasSelection());
    QApplication::processEvents(); // a layout shows what joins a visible parent on the next turn
    savePicture(window.widget, QStringLiteral("text_field"));
}

TEST(TextField, FollowsTheModelAndOutlivesIt)
{
    auto model = std::make_unique<TextFieldModel>();
    TextField field(QStringLiteral("Login code"), model.get());

    model->setText(QStringLiteral("abc"));
    EXPECT_EQ(field.text(), QStringLiteral("abc"));
    EXPECT_EQ(field.cursorPosition(), 3);
    model->setSelection(3, 1);
    EXPECT_EQ(field.selectedText(), QStringLiteral("bc"));
    EXPECT_EQ(field.cursorPosition(), 1);
    model->setCursorPosition(99); // clamped
    EXPECT_FALSE(field.hasSelectedText());
    EXPECT_EQ(field.cursorPosition(), 3);

    model.reset();
    QTest::keyClicks(&field, QStringLiteral("d"));
    EXPECT_EQ(field.text(), QStringLiteral("abcd"));
    EXPECT_EQ(field.model(), nullptr);
}

TEST(TextField, InputKindsOnlyHintAndAcceptEveryCharacterWithoutLimit)
{
    struct Case {
        InputKind kind;
        bool obscured;
        Qt::InputMethodHints hints;
    };
    const Qt::InputMethodHints secret =
        Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    const Case cases[] = {
        {InputKind::PlainText, false, Qt::ImhNone},
        {InputKind::PhoneNumber, false, Qt::ImhDialableCharactersOnly},
        {InputKind::Number, false, Qt::ImhDigitsOnly},
        {InputKind::PlainText, true, secret},
        {InputKind::Number, true, Qt::ImhDigitsOnly | secret},
    };
    const QString typed = QStringLiteral("+1 (555) abc-XYZ.,;");
    const QString longText(40000, QLatin1Char('7'));
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << ", obscured " << c.obscured);
        TextFieldModel model;
        TextField field(QStringLiteral("Field"), &model, c.kind, c.obscured);
        EXPECT_EQ(field.inputMethodHints(), c.hints);

        QTest::keyClicks(&field, typed);
        EXPECT_EQ(field.text(), typed);
        EXPECT_EQ(model.text(), typed);

        model.setText(longText);
        EXPECT_EQ(field.text().size(), longText.size());
        QTest::keyClicks(&field, QStringLiteral("8"));
        EXPECT_EQ(model.text().size(), longText.size() + 1);
    }
}

TEST(TextField, ObscuredShowsABulletForEveryCharacterAtOnce)
{
    TextFieldModel model;
    TextField field(QStringLiteral("Two-step verification password"), &model, InputKind::PlainText, true);
    field.resize(320, field.sizeHint().height());
    field.show();

    const QString typed = QStringLiteral(" pa ss1! ");
    QTest::keyClicks(&field, typed);
    // Checked straight after the last key: no platform gets to show it for a moment.
    EXPECT_EQ(field.displayText(), QString(typed.size(), QChar(0x2022)));
    EXPECT_EQ(model.text(), typed);
    savePicture(field, QStringLiteral("text_field_obscured"));

    field.setObscured(false);
    EXPECT_EQ(field.displayText(), typed);
}

TEST(TextField, EnterSaysSubmittedOncePerPressAndDoesNotReachADefaultButton)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    TextFieldModel model;
    auto *field = new TextField(QStringLiteral("Phone number"), &model);
    auto *defaultButton = new QPushButton(QStringLiteral("Continue"));
    defaultButton->setDefault(true);
    layout->addWidget(field);
    layout->addWidget(defaultButton);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("123"));

    QSignalSpy submitted(field, &TextField::submitted);
    QSignalSpy returnPressed(field, &QLineEdit::returnPressed);
    QSignalSpy editingFinished(field, &QLineEdit::editingFinished);
    QSignalSpy clicked(defaultButton, &QPushButton::clicked);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    // A held key's repeats are no further presses.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(field, &repeat);

    EXPECT_EQ(submitted.count(), 2);
    EXPECT_EQ(returnPressed.count(), 0);
    EXPECT_EQ(editingFinished.count(), 0);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(model.text(), QStringLiteral("123"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST(TextField, LabelIsTheAccessibleNameAndTheFieldHasMaterialHeight)
{
    TextFieldModel model;
    TextField field(QStringLiteral("Login code"), &model, InputKind::Number);
    EXPECT_EQ(accessibleNameOf(&field), QStringLiteral("Login code"));
    EXPECT_EQ(field.sizeHint().height(), 64); // 56 px container and the label's upper half
}

// ---- Buttons --------------------------------------------------------------------------------

TEST(FilledButton, IsALabelWidePillNamedByItsLabel)
{
    FilledButton button(QStringLiteral("Continue with Telegram"));
    EXPECT_EQ(accessibleNameOf(&button), QStringLiteral("Continue with Telegram"));
    const QFontMetricsF metrics(typeStyle(TypeRole::LabelLarge));
    EXPECT_EQ(button.sizeHint(),
              QSize(qCeil(metrics.horizontalAdvance(QStringLiteral("Continue with Telegram"))) + 48, 40));
    // At its size hint the label is whole, whatever fraction of a pixel its advance ends in.
    for (const QString &label : {QStringLiteral("Continue"), QStringLiteral("Use my password instead")}) {
        button.setLabel(label);
        button.resize(button.sizeHint());
        EXPECT_GE(button.labelRect().width(), metrics.horizontalAdvance(label)) << label.toStdString();
        EXPECT_EQ(QFontMetrics(button.font()).elidedText(label, Qt::ElideRight, button.labelRect().width()), label);
    }

    button.setLabel(QStringLiteral("Continue"));
    EXPECT_EQ(accessibleNameOf(&button), QStringLiteral("Continue"));

    // The pill: primary in the middle, the corners left to what lies beneath.
    button.resize(button.sizeHint());
    const QImage image = render(button);
    EXPECT_EQ(image.pixel(4, 20), rgb(scheme().primary));
    EXPECT_NE(image.pixel(0, 0), rgb(scheme().primary));
    savePicture(button, QStringLiteral("filled_button"));
}

TEST(FilledButton, TabReachesItAndSpaceOrEnterClicksIt)
{
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const auto &[key, modifiers] : keys) {
        SCOPED_TRACE(::testing::Message() << "key " << key);
        Window window;
        TextFieldModel model;
        auto *field = window.add(new TextField(QStringLiteral("Phone number"), &model));
        auto *button = window.add(new FilledButton(QStringLiteral("Continue")));
        ASSERT_TRUE(window.showActive());
        field->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());

        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, key, modifiers);
        EXPECT_EQ(clicked.count(), 1);
    }
}

/// One of each kind of button, made afresh for each case.
struct ButtonKind {
    const char *name;
    std::function<QAbstractButton *()> make;
};

const ButtonKind kButtonKinds[] = {
    {"filled", [] { return new FilledButton(QStringLiteral("Continue")); }},
    {"text", [] { return new TextButton(QStringLiteral("Send the code another way")); }},
    {"icon", [] { return new IconButton(IconGlyph::Refresh, QStringLiteral("Refresh")); }},
};

/// How many pixels of two pictures of the same size differ by at least `ratio` in contrast.
int pixelsContrasting(const QImage &a, const QImage &b, double ratio)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += contrastRatio(a.pixel(x, y), b.pixel(x, y)) >= ratio ? 1 : 0;
    return count;
}

TEST(Buttons, EveryKindTakesTheFocusFromTabAndSpaceEnterOrReturnPressesIt)
{
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const ButtonKind &kind : kButtonKinds) {
        for (const auto &[key, modifiers] : keys) {
            SCOPED_TRACE(::testing::Message() << kind.name << " button, key " << key);
            Window window;
            TextFieldModel model;
            auto *field = window.add(new TextField(QStringLiteral("Phone number"), &model));
            QAbstractButton *button = window.add(kind.make());
            ASSERT_TRUE(window.showActive());
            field->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), button);

            QSignalSpy clicked(button, &QAbstractButton::clicked);
            QTest::keyClick(button, key, modifiers);
            EXPECT_EQ(clicked.count(), 1);
            // A modified Return is not a press (Shift+Return, say).
            QTest::keyClick(button, Qt::Key_Return, Qt::ShiftModifier);
            EXPECT_EQ(clicked.count(), 1);
        }
    }
}

TEST(Buttons, FocusFromTheKeyboardIsDrawnClearlyAndFocusFromAClickIsNot)
{
    for (const ButtonKind &kind : kButtonKinds) {
        SCOPED_TRACE(kind.name);
        Window window;
        TextFieldModel model;
        auto *field = window.add(new TextField(QStringLiteral("Phone number"), &model));
        QAbstractButton *button = window.add(kind.make());
        ASSERT_TRUE(window.showActive());
        field->setFocus();
        const QImage atRest = render(*button);

        QTest::keyClick(field, Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());
        const QImage focused = render(*button);
        savePicture(*button, QStringLiteral("%1_button_focused").arg(QLatin1String(kind.name)));
        // A ring, not a tint: many pixels that differ from the button at rest by at least the
        // 3:1 that WCAG asks of a focus indicator against what it replaces.
        EXPECT_GT(pixelsContrasting(atRest, focused, 3.0), 2 * (button->width() + button->height()))
            << "too little of the focused button stands out from the button at rest";

        field->setFocus();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_EQ(pixelsContrasting(atRest, render(*button), 1.5), 0) << "a click shows no focus ring";
    }
}

TEST(Buttons, TheFocusThatAnActivatedWindowGivesShowsAtOnce)
{
    for (const ButtonKind &kind : kButtonKinds) {
        SCOPED_TRACE(kind.name);
        Window window;
        QAbstractButton *button = window.add(kind.make());
        const QImage atRest = render(*button);
        ASSERT_TRUE(window.showActive());
        ASSERT_TRUE(button->hasFocus()) << "the window's only stop";
        EXPECT_GT(pixelsContrasting(atRest, render(*button), 3.0), 2 * (button->width() + button->height()))
            << "the focus that the window gave at its start shows";

        // Tab, on a screen with only this button, keeps the focus and the ring where they are.
        QTest::keyClick(button, Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_GT(pixelsContrasting(atRest, render(*button), 3.0), 2 * (button->width() + button->height()));
    }
}

TEST(IconButton, RefreshIsANamedIconOnAFortyPixelTargetWithoutTooltip)
{
    IconButton button(IconGlyph::Refresh, QStringLiteral("Refresh"));
    EXPECT_EQ(accessibleNameOf(&button), QStringLiteral("Refresh"));
    EXPECT_TRUE(button.toolTip().isEmpty());
    EXPECT_EQ(button.size(), QSize(40, 40));

    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);

    // The icon is painted, in its colour, inside the 24 px square in the middle.
    QImage image(button.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int iconPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            EXPECT_TRUE(QRect(8, 8, 24, 24).contains(x, y)) << x << "," << y;
            if (channelDistance(image.pixel(x, y), rgb(scheme().onSurfaceVariant)) < 8)
                ++iconPixels;
        }
    }
    EXPECT_GT(iconPixels, 40);
    savePicture(button, QStringLiteral("icon_button_refresh"));
}

// ---- Application bar ------------------------------------------------------------------------

TEST(AppBar, TitleLeadsAndActionsTrailInASixtyFourPixelBar)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new AppBar(QStringLiteral("Chats"));
    IconButton *refresh = bar->addIconAction(IconGlyph::Refresh, QStringLiteral("Refresh"));
    layout->addWidget(bar);
    layout->addStretch();
    page.resize(400, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    EXPECT_EQ(bar->geometry(), QRect(0, 0, 400, 64));
    EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("Chats"));
    EXPECT_EQ(bar->titleLabel()->x(), 16);
    EXPECT_EQ(refresh->geometry(), QRect(400 - 8 - 40, 12, 40, 40));
    savePicture(*bar, QStringLiteral("app_bar"));
}

// ---- Progress -------------------------------------------------------------------------------

TEST(CircularProgress, AnimatesOnlyWhileVisibleAndSitsInTheMiddle)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *placeholder = new ProgressPlaceholder(QStringLiteral("Loading"));
    layout->addWidget(placeholder);
    CircularProgress *indicator = placeholder->indicator();
    EXPECT_FALSE(indicator->isAnimating());

    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->geometry(), QRect(126, 76, 48, 48));
    // Something is drawn in the primary colour.
    const QImage image = render(*indicator);
    bool primaryFound = false;
    for (int y = 0; y < image.height() && !primaryFound; ++y)
        for (int x = 0; x < image.width() && !primaryFound; ++x)
            primaryFound = image.pixel(x, y) == rgb(scheme().primary);
    EXPECT_TRUE(primaryFound);
    savePicture(window, QStringLiteral("progress_placeholder"));

    placeholder->hide(); // e.g. the body is swapped for a form
    EXPECT_FALSE(indicator->isAnimating());
    placeholder->show();
    EXPECT_TRUE(indicator->isAnimating());
    window.hide(); // the whole window goes
    EXPECT_FALSE(indicator->isAnimating());
}

// ---- Badge ----------------------------------------------------------------------------------

TEST(Badge, IsACircleOfRadiusTenOrAPillOfItsHeightWithTheWholeCountInOneColour)
{
    const QRgb background = rgb(scheme().surface);
    const QRgb primary = rgb(scheme().primary);
    // One and two digits fit the circle; more widen it into a pill with the circle's ends.
    for (qint64 count : {qint64(1), qint64(99), qint64(1500), qint64(1234567)}) {
        SCOPED_TRACE(count);
        const qreal textWidth =
            QFontMetricsF(typeStyle(TypeRole::LabelSmall)).horizontalAdvance(QString::number(count));
        const QRectF bounds = badgeBounds(QPointF(60, 20), count);
        EXPECT_EQ(bounds.height(), 20);
        EXPECT_EQ(bounds.center(), QPointF(60, 20));
        if (count < 100) {
            EXPECT_EQ(bounds.width(), 20);
        } else {
            EXPECT_GE(bounds.width(), textWidth + 2 * kBadgePadding);
        }

        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(background);
        {
            QPainter painter(&image);
            paintBadge(painter, QPointF(60, 20), count);
        }

        // Column x = 60 (pixel centre 60.5) meets the edge at y = 10.01 and 29.99 in the circle,
        // and at y = 10 and 30 along a pill's straight sides.
        for (int y : {11, 28})
            EXPECT_EQ(image.pixel(60, y), primary) << "y " << y;
        for (int y : {9, 30})
            EXPECT_EQ(image.pixel(60, y), background) << "y " << y;

        // How far inside the pill (or circle) a point lies: its radius less the distance to the
        // segment that joins the centres of the round ends.
        auto depth = [&](QPointF p) {
            const qreal radius = bounds.height() / 2;
            const qreal x = std::clamp(p.x(), bounds.left() + radius, bounds.right() - radius);
            return radius - QLineF(p, QPointF(x, bounds.center().y())).length();
        };
        // Nothing beyond the shape's antialiased edge; the fill under the whole inside, digits
        // and all; the digits light on it, all of them well inside.
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const qreal inside = depth(QPointF(x + 0.5, y + 0.5));
                if (inside < -0.75) {
                    ASSERT_EQ(pixel, background) << x << "," << y;
                } else if (inside > 0.75) {
                    ASSERT_NE(pixel, background) << x << "," << y;
                }
                if (inside > 1.5 && qGray(pixel) > qGray(primary) + 64) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, left) << "no digits";
        EXPECT_GE(right - left + 1, textWidth - 4) << "every digit shows inside the shape"; // less the bearings

        Badge widget(count);
        widget.resize(widget.sizeHint());
        EXPECT_EQ(widget.size(), QSize(qCeil(bounds.width()), 20));
        savePicture(widget, QStringLiteral("badge_%1").arg(count));
    }
}

// ---- Message panel --------------------------------------------------------------------------

TEST(MessagePanel, CentresEachWrappedLineInsideATwentyFourPixelInset)
{
    // No descenders, so that blank rows separate the lines.
    const QString text =
        QStringLiteral("Could not load chats: the token has been revoked and the chat list cannot be shown <b>");
    MessagePanel panel(text);
    EXPECT_EQ(accessibleNameOf(&panel), text);
    panel.resize(260, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    const QImage image = render(panel);
    const QRgb background = image.pixel(0, 0);
    struct Band {
        int top;
        int bottom;
        int left;
        int right;
    };
    std::vector<Band> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        int left = image.width();
        int right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (right < 0) {
            inLine = false;
            continue;
        }
        if (!inLine)
            lines.push_back({y, y, left, right});
        inLine = true;
        Band &line = lines.back();
        line.bottom = y;
        line.left = std::min(line.left, left);
        line.right = std::max(line.right, right);
    }

    ASSERT_GE(lines.size(), 3u);
    for (const Band &line : lines) {
        EXPECT_GE(line.left, 24);
        EXPECT_LT(line.right, 260 - 24);
        // Each line centred on its own.
        EXPECT_LE(std::abs(line.left - (259 - line.right)), 3) << "line at " << line.top;
    }
    const int above = lines.front().top;
    const int below = 299 - lines.back().bottom;
    EXPECT_GE(above, 24);
    EXPECT_LE(std::abs(above - below), 4); // the block centred vertically
    savePicture(panel, QStringLiteral("message_panel"));
}

// ---- Divider --------------------------------------------------------------------------------

TEST(Divider, PaintsOnlyTheLastPixelRowOfTheRow)
{
    const QRgb white = qRgb(255, 255, 255);
    const QRgb line = rgb(scheme().outlineVariant);
    for (const QRect row : {QRect(0, 0, 100, 50), QRect(10, 20, 50, 30)}) {
        SCOPED_TRACE(::testing::Message() << row.x() << "," << row.y());
        QImage image(120, 70, QImage::Format_RGB32);
        image.fill(white);
        {
            QPainter painter(&image);
            paintDivider(painter, row);
        }
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool onLine = y == row.y() + row.height() - 1 && x >= row.x() && x < row.x() + row.width();
                ASSERT_EQ(image.pixel(x, y), onLine ? line : white) << x << "," << y;
            }
        }
    }
}

// ---- Theme ----------------------------------------------------------------------------------

TEST(Theme, AppliesFusionTheSchemeAndTheDefaultFont)
{
    const QPalette oldPalette = QApplication::palette();
    const QFont oldFont = QApplication::font();
    const QString oldStyle = QApplication::style()->name();

    applyTheme(*qApp);
    auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), QStringLiteral("fusion"));
    EXPECT_EQ(style->styleHint(QStyle::SH_LineEdit_PasswordCharacter), 0x2022);
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window).rgb(), rgb(scheme().surface));
    EXPECT_EQ(palette.color(QPalette::WindowText).rgb(), rgb(scheme().onSurface));
    EXPECT_EQ(palette.color(QPalette::Text).rgb(), rgb(scheme().onSurface));
    EXPECT_EQ(palette.color(QPalette::Highlight).rgb(), rgb(scheme().primary));
    EXPECT_EQ(palette.color(QPalette::HighlightedText).rgb(), rgb(scheme().onPrimary));
    EXPECT_EQ(QApplication::font().pixelSize(), 14);

    // The rest of the run goes on as it began.
    QApplication::setStyle(oldStyle);
    QApplication::setPalette(oldPalette);
    QApplication::setFont(oldFont);
}

TEST(Theme, TextGrowsWithTheDesktopsFontFromQtsDefaultAndNeverCompounds)
{
    const QPalette oldPalette = QApplication::palette();
    const QFont oldFont = QApplication::font();
    const QString oldStyle = QApplication::style()->name();

    struct Case {
        qreal points; // or, when 0, pixels
        int pixels;
        qreal scale;
        int bodyMedium; // pixels
        int bodyLargeLine;
    };
    // Qt's default of 9 points (12 pixels at 96 dpi) keeps Material's sizes exactly.
    for (const Case c : {Case{9, 0, 1.0, 14, 24}, Case{13.5, 0, 1.5, 21, 36}, Case{18, 0, 2.0, 28, 48},
                         Case{0, 12, 1.0, 14, 24}, Case{0, 15, 1.25, 18, 30}}) {
        SCOPED_TRACE(::testing::Message() << c.points << " pt, " << c.pixels << " px");
        QFont desktop = oldFont;
        if (c.points > 0)
            desktop.setPointSizeF(c.points);
        else
            desktop.setPixelSize(c.pixels);
        QApplication::setFont(desktop);
        EXPECT_DOUBLE_EQ(textScale(), c.scale);
        EXPECT_EQ(typeStyle(TypeRole::BodyMedium).pixelSize(), c.bodyMedium);
        EXPECT_EQ(typeLineHeight(TypeRole::BodyLarge), c.bodyLargeLine);
        EXPECT_EQ(textScaled(16), qRound(16 * c.scale));

        // Our font in the desktop's place changes nothing, however often the theme is applied.
        for (int applied = 0; applied < 2; ++applied) {
            applyTheme(*qApp);
            EXPECT_EQ(QApplication::font().pixelSize(), c.bodyMedium);
            EXPECT_DOUBLE_EQ(textScale(), c.scale);
        }
    }

    QApplication::setStyle(oldStyle);
    QApplication::setPalette(oldPalette);
    QApplication::setFont(oldFont);
    EXPECT_DOUBLE_EQ(textScale(), 1.0);
}

} // namespace
} // namespace corvelle
