// SPDX-License-Identifier: GPL-3.0-or-later
// The search field's look and keys, and the overlay scroll bar: when it shows, where it lies, and
// how the thumb follows and drives the position.
#include "core/ui/material_color.h"
#include "core/ui/overlay_scroll_bar.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace corvelle {
namespace {

const ColorScheme &kScheme = ColorScheme::appScheme();

/// Whether some pixel of `rect` in the image is `color` exactly.
bool paintedIn(const QImage &image, const QRect &rect, const QColor &color)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

TEST(SearchField, IsAnOutlinedFieldWithAPaintedMagnifierWhoseEnterIsItsOwn)
{
    QWidget window;
    window.setPalette(themePalette());
    window.setAutoFillBackground(true);
    auto *field = new SearchField(QStringLiteral("Search"), QStringLiteral("Search chats"), &window);
    auto *other = new QLineEdit(&window);
    field->setGeometry(0, 0, 300, field->sizeHint().height());
    other->move(0, 100);
    window.resize(300, 140);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(field->accessibleName(), "Search chats");
    EXPECT_EQ(field->placeholderText(), "Search");
    EXPECT_EQ(field->sizeHint().height(), textScaled(40));
    EXPECT_GT(field->textMargins().left(), qRound(field->iconRect().right())) << "the text starts after the icon";

    // The outline in the outline colour at rest and in primary with the focus; the icon inside.
    other->setFocus();
    const QImage rest = field->grab().toImage();
    const QRect leftEdge(0, field->height() / 2 - 2, 2, 4);
    EXPECT_TRUE(paintedIn(rest, leftEdge, toQColor(field->underMouse() ? kScheme.onSurface : kScheme.outline)))
        << rest.pixelColor(0, field->height() / 2).name().toStdString();
    EXPECT_FALSE(paintedIn(rest, leftEdge, toQColor(kScheme.primary)));
    EXPECT_TRUE(paintedIn(rest, field->iconRect().toAlignedRect(), toQColor(kScheme.onSurfaceVariant)));
    field->setFocus();
    const QImage focused = field->grab().toImage();
    EXPECT_TRUE(paintedIn(focused, leftEdge, toQColor(kScheme.primary)));
    EXPECT_FALSE(paintedIn(focused, leftEdge, toQColor(kScheme.outline)));
    EXPECT_FALSE(paintedIn(focused, leftEdge, toQColor(kScheme.onSurface)));

    QSignalSpy returnPressed(field, &QLineEdit::returnPressed);
    QTest::keyClicks(field, QStringLiteral("ann"));
    if (qEnvironmentVariableIsSet("CORVELLE_TEST_OUTPUT"))
        field->grab().save(qEnvironmentVariable("CORVELLE_TEST_OUTPUT") + QStringLiteral("/search-field.png"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(returnPressed.size(), 1);
}

/// A list of `rows` rows in a 200 × 300 window, with the overlay bar.
struct ScrolledList {
    explicit ScrolledList(int rows)
    {
        for (int row = 0; row < rows; ++row)
            list.addItem(QStringLiteral("Row %1").arg(row));
        list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        bar = useOverlayScrollBars(&list);
        list.resize(200, 300);
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
        QApplication::processEvents();
    }

    QListWidget list;
    OverlayScrollBar *bar = nullptr;
};

TEST(OverlayScrollBar, ShowsOnlyWhileThereIsSomethingToScrollOverTheContentsRightEdge)
{
    ScrolledList few(3);
    EXPECT_FALSE(few.bar->isVisible());
    EXPECT_TRUE(few.bar->thumbRect().isEmpty());
    EXPECT_FALSE(few.list.verticalScrollBar()->isVisible());

    ScrolledList many(200);
    ASSERT_TRUE(many.bar->isVisible());
    EXPECT_FALSE(many.list.verticalScrollBar()->isVisible()) << "no bar beside the content";
    EXPECT_EQ(many.list.viewport()->width(), few.list.viewport()->width()) << "the rows keep their width";
    EXPECT_EQ(many.bar->parentWidget(), many.list.viewport());
    EXPECT_EQ(many.bar->geometry(),
              QRect(many.list.viewport()->width() - OverlayScrollBar::kWidth, 0, OverlayScrollBar::kWidth,
                    many.list.viewport()->height()));
    EXPECT_EQ(many.bar->thumbRect().width(), OverlayScrollBar::kThinWidth);
    EXPECT_GE(many.bar->thumbRect().height(), OverlayScrollBar::kMinimumThumb);

    // Rows taken away until they fit: the bar goes.
    while (many.list.count() > 3)
        delete many.list.takeItem(many.list.count() - 1);
    QApplication::processEvents();
    EXPECT_FALSE(many.bar->isVisible());
}

TEST(OverlayScrollBar, TheThumbFollowsThePositionAndDraggingOrClickingTheTrackScrolls)
{
    ScrolledList many(200);
    QScrollBar *position = many.list.verticalScrollBar();
    const qreal top = many.bar->thumbRect().top();

    // Scrolling by other means moves the thumb down, and the bar stays at the viewport's edge.
    many.list.scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(position->value(), position->maximum());
    EXPECT_GT(many.bar->thumbRect().top(), top);
    EXPECT_NEAR(many.bar->thumbRect().bottom(), many.bar->height() - 2, 1);
    EXPECT_EQ(many.bar->pos(), QPoint(many.list.viewport()->width() - OverlayScrollBar::kWidth, 0));

    // A click on the track above the thumb pages up.
    const int bottom = position->value();
    QTest::mouseClick(many.bar, Qt::LeftButton, {}, QPoint(OverlayScrollBar::kWidth / 2, 4));
    EXPECT_EQ(position->value(), bottom - position->pageStep());

    // Dragging the thumb to the top scrolls to the start.
    const QPoint grip = many.bar->thumbRect().center().toPoint();
    QTest::mousePress(many.bar, Qt::LeftButton, {}, grip);
    EXPECT_EQ(many.bar->thumbRect().width(), OverlayScrollBar::kWideWidth) << "wide while dragged";
    QMouseEvent move(QEvent::MouseMove, QPointF(grip.x(), grip.y() - many.bar->height()),
                     many.bar->mapToGlobal(QPointF(grip.x(), grip.y() - many.bar->height())), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(many.bar, &move);
    QTest::mouseRelease(many.bar, Qt::LeftButton, {}, QPoint(grip.x(), 0));
    EXPECT_EQ(position->value(), 0);
}

} // namespace
} // namespace corvelle
