// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_tile_delegate.h"

#include "app/messenger_shell.h"

#include "core/ui/material_color.h"
#include "core/ui/theme.h"
#include "features/avatars/presentation/avatar_painter.h"
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/search_highlight.h"
#include "support/contrast.h"

#include <QDir>
#include <QListView>
#include <QPainter>
#include <QSet>
#include <QStandardItemModel>
#include <QtMath>
#include <gtest/gtest.h>

#include <cmath>

namespace corvelle::testing {
namespace {
// Its own names: the suite compiles in batches with other tests.
namespace chat_tile {

const ColorScheme &kScheme = ColorScheme::appScheme();
const QColor kPrimary = toQColor(kScheme.primary);
const QColor kSurface = toQColor(kScheme.surface);

/// One row's data, as the chat list's model gives it.
struct Row {
    QString title = QStringLiteral("Ann Lee");
    QVariant preview = QStringLiteral("See you at eight");
    QString sender;
    QVariant draft;
    qint64 unread = 0;
    int mentions = 0;
    bool marked = false;
    bool muted = false;
    bool pinned = false;
    QDateTime sent = QDateTime::currentDateTime().addSecs(-60);
    int status = ChatListModel::NotOutgoing;
    QImage avatar;
    QString initials = QStringLiteral("AL");
    qint64 chatId = 1;
};

QStandardItem *itemOf(const Row &row)
{
    auto *item = new QStandardItem(row.title);
    item->setData(row.preview, ChatListModel::PreviewRole);
    item->setData(!row.preview.isNull(), ChatListModel::HasPreviewRole);
    item->setData(QVariant::fromValue(row.unread), ChatListModel::UnreadCountRole);
    item->setData(row.sender, ChatListModel::PreviewSenderRole);
    item->setData(row.draft, ChatListModel::DraftRole);
    item->setData(row.mentions, ChatListModel::UnreadMentionCountRole);
    item->setData(row.marked, ChatListModel::MarkedAsUnreadRole);
    item->setData(row.muted, ChatListModel::MutedRole);
    item->setData(row.pinned, ChatListModel::PinnedRole);
    item->setData(row.sent, ChatListModel::LastMessageDateRole);
    item->setData(row.status, ChatListModel::OutgoingStatusRole);
    item->setData(row.avatar, ChatListModel::AvatarRole);
    item->setData(row.initials, ChatListModel::InitialsRole);
    item->setData(QVariant::fromValue(row.chatId), ChatListModel::ChatIdRole);
    return item;
}

/// Rows in a model, laid out and painted by the delegate as the list would, 480 pixels wide.
class ChatTileDelegateTest : public ::testing::Test {
protected:
    QModelIndex add(const Row &row)
    {
        model.appendRow(itemOf(row));
        return model.index(model.rowCount() - 1, 0);
    }

    QRect rectOf(const QModelIndex &index, int width = kWidth) const
    {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 0);
        return QRect(QPoint(0, 0), delegate.sizeHint(option, index));
    }

    ChatTileDelegate::Geometry geometryOf(const QModelIndex &index) const
    {
        return ChatTileDelegate::geometry(rectOf(index), index);
    }

    /// The row painted alone on the surface.
    QImage paint(const QModelIndex &index, int width = kWidth) const
    {
        const QRect rect = rectOf(index, width);
        QImage image(rect.size(), QImage::Format_ARGB32);
        image.fill(kSurface);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = rect;
        delegate.paint(&painter, option, index);
        return image;
    }

    static constexpr int kWidth = 480;
    QStandardItemModel model;
    ChatTileDelegate delegate;
};

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

/// The colour painted most strongly in `rect`: the pixel farthest from the surface. Text and
/// strokes are antialiased, so their cores are the nearest to the pen's colour.
QColor inkIn(const QImage &image, const QRectF &rect)
{
    QColor ink = kSurface;
    const QRect pixels = rect.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (distance(pixel, kSurface) > distance(ink, kSurface))
                ink = pixel;
        }
    }
    return ink;
}

/// Whether `ink` is nearer to `expected` than to each of `others`, and clearly painted.
::testing::AssertionResult inkIs(const QColor &ink, const QColor &expected, std::initializer_list<QColor> others)
{
    if (distance(ink, kSurface) < 120)
        return ::testing::AssertionFailure() << "nothing painted: " << ink.name().toStdString();
    for (const QColor &other : others) {
        if (distance(ink, expected) >= distance(ink, other))
            return ::testing::AssertionFailure()
                << ink.name().toStdString() << " is nearer to " << other.name().toStdString() << " than to "
                << expected.name().toStdString();
    }
    return ::testing::AssertionSuccess();
}

bool overlap(const QRectF &a, const QRectF &b)
{
    return !a.isEmpty() && !b.isEmpty() && a.intersects(b);
}

TEST_F(ChatTileDelegateTest, TheAvatarLeadsAndTheTimeEndsTheTitleLine)
{
    Row row;
    row.title = QStringLiteral("A title far too long to stand on one line beside the time at the right");
    row.status = ChatListModel::Read;
    const QModelIndex index = add(row);
    const QRect rect = rectOf(index);
    const ChatTileDelegate::Geometry parts = geometryOf(index);

    EXPECT_EQ(parts.avatar.size(), QSizeF(textScaled(48), textScaled(48)));
    EXPECT_EQ(parts.avatar.left(), textScaled(16));
    EXPECT_NEAR(parts.avatar.center().y(), QRectF(rect).center().y(), 1);
    EXPECT_LT(parts.avatar.right(), parts.title.left());
    EXPECT_LT(parts.avatar.right(), parts.preview.left());
    EXPECT_GE(parts.avatar.top(), textScaled(8)) << "the row holds the avatar with its padding";

    ASSERT_FALSE(parts.time.isEmpty());
    EXPECT_EQ(parts.shownTime.isEmpty(), false);
    EXPECT_EQ(parts.time.right(), rect.width() - textScaled(16)) << "the time ends at the row's right inset";
    EXPECT_TRUE(parts.shownTitle.endsWith(QChar(0x2026))) << "the title is cut short";
    EXPECT_LE(QFontMetricsF(parts.titleFont).horizontalAdvance(parts.shownTitle), parts.title.width());
    EXPECT_LT(parts.title.right(), parts.status.left()) << "the title ends before the ticks";
    EXPECT_LE(parts.status.right(), parts.time.left());
    // Ticks and time sit on the title's first line.
    const qreal firstLine = parts.title.top() + typeLineHeight(TypeRole::BodyLarge) / 2.0;
    EXPECT_NEAR(parts.time.center().y(), firstLine, 1);
    EXPECT_NEAR(parts.status.center().y(), firstLine, 1);
    EXPECT_GE(parts.preview.top(), parts.title.bottom());
    EXPECT_EQ(parts.preview.right(), rect.width() - textScaled(16)) << "without marks the preview takes the line";

    // Without a last message there is no time, and a long title has the line to itself.
    Row quiet;
    quiet.title = row.title;
    quiet.preview = QVariant();
    quiet.sent = QDateTime();
    const ChatTileDelegate::Geometry alone = geometryOf(add(quiet));
    EXPECT_TRUE(alone.time.isEmpty());
    EXPECT_TRUE(alone.preview.isEmpty());
    EXPECT_LE(alone.title.right(), rect.width() - textScaled(16));
    EXPECT_GT(alone.title.right(), parts.time.left()) << "it reaches where the time would stand";
}

/// The pixel rows of `image` with ink in them, between x `left` and the right edge, as bands of
/// consecutive rows: one band for each line of text painted there.
std::vector<std::pair<int, int>> inkBands(const QImage &image, int left)
{
    std::vector<std::pair<int, int>> bands;
    // The last pixel row is the divider's.
    for (int y = 0; y < image.height() - 1; ++y) {
        bool inked = false;
        for (int x = left; x < image.width() && !inked; ++x)
            inked = distance(image.pixelColor(x, y), kSurface) > 60;
        if (!inked)
            continue;
        if (!bands.empty() && bands.back().second == y - 1)
            bands.back().second = y;
        else
            bands.emplace_back(y, y);
    }
    return bands;
}

TEST_F(ChatTileDelegateTest, EveryRowHasTheSameHeightAndHoldsTheAvatar)
{
    Row oneLine;
    oneLine.preview = QVariant();
    Row twoLines;
    Row draftOnly; // a draft in a chat without messages takes the second line
    draftOnly.preview = QVariant();
    draftOnly.draft = QStringLiteral("unsent");
    Row longTitle;
    longTitle.title = QString(20, QLatin1Char('W')) + QStringLiteral(" / Growers / Cooperative / of the Valley");
    Row muted = longTitle;
    muted.muted = true;
    const int height = rectOf(add(twoLines)).height();
    EXPECT_GE(height, textScaled(72));
    EXPECT_GE(height, textScaled(48) + 2 * textScaled(8));
    for (const Row &row : {oneLine, draftOnly, longTitle, muted}) {
        const QModelIndex index = add(row);
        EXPECT_EQ(rectOf(index).height(), height) << row.title.toStdString();
        EXPECT_EQ(rectOf(index, 240).height(), height) << row.title.toStdString() << " in a narrow list";
    }
}

TEST_F(ChatTileDelegateTest, ALongTitleIsPaintedOnOneLineAtTheNarrowestListWidth)
{
    // The narrowest the list gets beside a conversation.
    const int narrowest = MessengerShell::kMinimumListWidth;
    const QString title = QStringLiteral("Orchard / Growers / Cooperative of the Northern Valley Farms");
    ASSERT_EQ(title.size(), 60);
    Row alone; // nothing but the title in the text column
    alone.title = title;
    alone.preview = QVariant();
    alone.sent = QDateTime();
    Row full = alone; // with the time, the preview and the muted mark
    full.preview = QStringLiteral("Picking starts on Monday");
    full.sent = QDateTime::currentDateTime().addSecs(-60);
    full.muted = true;
    full.unread = 3;
    Row shortTitle = full;
    shortTitle.title = QStringLiteral("Ann");

    const QModelIndex aloneIndex = add(alone);
    const QModelIndex fullIndex = add(full);
    const QModelIndex shortIndex = add(shortTitle);
    const int textLeft =
        qCeil(ChatTileDelegate::geometry(rectOf(aloneIndex, narrowest), aloneIndex).avatar.right()) + 1;

    // Alone, the title is one band of ink, no taller than a line of its font, inside the row.
    const QImage aloneImage = paint(aloneIndex, narrowest);
    const auto aloneBands = inkBands(aloneImage, textLeft);
    ASSERT_EQ(aloneBands.size(), 1u) << "one line of title";
    const QFontMetrics metrics(typeStyle(TypeRole::BodyLarge));
    EXPECT_LE(aloneBands[0].second - aloneBands[0].first + 1, metrics.height());
    int rightmost = 0;
    for (int y = aloneBands[0].first; y <= aloneBands[0].second; ++y)
        for (int x = textLeft; x < aloneImage.width(); ++x)
            if (distance(aloneImage.pixelColor(x, y), kSurface) > 60)
                rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, textLeft + (narrowest - textLeft) / 2) << "the title fills its line";
    EXPECT_LT(rightmost, narrowest - 1) << "and ends inside the row";
    const ChatTileDelegate::Geometry aloneParts = ChatTileDelegate::geometry(rectOf(aloneIndex, narrowest), aloneIndex);
    EXPECT_TRUE(aloneParts.shownTitle.endsWith(QChar(0x2026))) << aloneParts.shownTitle.toStdString();

    // With the time, the mark and the preview: two lines of ink, as a short title's row has, and
    // the same height.
    EXPECT_EQ(inkBands(paint(fullIndex, narrowest), textLeft).size(), 2u);
    EXPECT_EQ(inkBands(paint(shortIndex, narrowest), textLeft).size(), 2u);
    EXPECT_EQ(rectOf(fullIndex, narrowest).height(), rectOf(shortIndex, narrowest).height());
}

TEST_F(ChatTileDelegateTest, AMutedChatShowsACrossedSpeakerAfterItsTitle)
{
    Row loud;
    loud.status = ChatListModel::Read;
    Row muted = loud;
    muted.muted = true;
    Row mutedLong = muted;
    mutedLong.title = QString(80, QLatin1Char('m'));
    const QModelIndex loudIndex = add(loud);
    const QModelIndex mutedIndex = add(muted);
    const QModelIndex longIndex = add(mutedLong);

    EXPECT_TRUE(geometryOf(loudIndex).muted.isEmpty());
    const ChatTileDelegate::Geometry parts = geometryOf(mutedIndex);
    ASSERT_FALSE(parts.muted.isEmpty());
    EXPECT_GT(parts.muted.left(),
              parts.title.left() + QFontMetricsF(parts.titleFont).horizontalAdvance(parts.shownTitle))
        << "after the title's text";
    EXPECT_NEAR(parts.muted.center().y(), parts.title.center().y(), 1) << "on the title's line";
    // Painted in the scheme's muted ink, where the loud chat's row has nothing.
    const QColor onSurfaceVariant = toQColor(kScheme.onSurfaceVariant);
    EXPECT_TRUE(inkIs(inkIn(paint(mutedIndex), parts.muted), onSurfaceVariant, {kPrimary}));
    EXPECT_EQ(inkIn(paint(loudIndex), parts.muted), kSurface);

    // A long title is cut to leave the speaker its room, clear of the ticks and the time.
    const ChatTileDelegate::Geometry longParts = geometryOf(longIndex);
    ASSERT_FALSE(longParts.muted.isEmpty());
    EXPECT_TRUE(longParts.shownTitle.endsWith(QChar(0x2026)));
    EXPECT_LE(longParts.muted.right(), longParts.status.left());
    EXPECT_FALSE(overlap(longParts.muted, longParts.time));
    EXPECT_TRUE(inkIs(inkIn(paint(longIndex), longParts.muted), onSurfaceVariant, {kPrimary}));
}

TEST_F(ChatTileDelegateTest, MarksStandAtThePreviewsEndClearOfTheTextAndTheTime)
{
    struct Case {
        const char *what;
        qint64 unread;
        int mentions;
        bool marked;
        bool pinned;
        bool hasPreview;
        const char *expected; // the marks shown, from left to right: @, count, dot, pin
    };
    const Case cases[] = {
        {"nothing", 0, 0, false, false, true, ""},
        {"unread", 3, 0, false, false, true, "count"},
        {"many unread", 12345, 0, false, false, true, "count"},
        {"mentions", 3, 1, false, false, true, "@ count"},
        {"marked as unread", 0, 0, true, false, true, "dot"},
        {"marked, with a count", 5, 0, true, false, true, "count"},
        {"pinned", 0, 0, false, true, true, "pin"},
        {"pinned, with a count", 2, 1, false, true, true, "@ count"},
        {"pinned, marked", 0, 0, true, true, true, "dot"},
        {"pinned, no last message", 0, 0, false, true, false, "pin"},
        {"unread, no last message", 7, 0, false, false, false, "count"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Row row;
        row.preview = c.hasPreview ? QVariant(QString(200, QLatin1Char('w'))) : QVariant();
        row.unread = c.unread;
        row.mentions = c.mentions;
        row.marked = c.marked;
        row.pinned = c.pinned;
        row.status = ChatListModel::Sent;
        const QModelIndex index = add(row);
        const ChatTileDelegate::Geometry parts = geometryOf(index);

        QStringList shown;
        std::vector<QRectF> marks;
        for (const auto &[name, rect] : {std::pair{"@", parts.mention}, std::pair{"count", parts.badge},
                                         std::pair{"dot", parts.dot}, std::pair{"pin", parts.pin}}) {
            if (!rect.isEmpty()) {
                shown << QString::fromLatin1(name);
                marks.push_back(rect);
            }
        }
        EXPECT_EQ(shown.join(QLatin1Char(' ')).toStdString(), c.expected);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            EXPECT_FALSE(overlap(marks[i], parts.title)) << "mark " << i;
            EXPECT_FALSE(overlap(marks[i], parts.preview)) << "mark " << i;
            EXPECT_FALSE(overlap(marks[i], parts.time)) << "mark " << i;
            EXPECT_FALSE(overlap(marks[i], parts.status)) << "mark " << i;
            EXPECT_LE(marks[i].right(), rectOf(index).width() - textScaled(16)) << "mark " << i;
            if (i > 0) {
                EXPECT_LT(marks[i - 1].right(), marks[i].left()) << "mark " << i << " after the one before";
            }
            if (c.hasPreview) {
                EXPECT_NEAR(marks[i].center().y(), parts.preview.center().y(), 0.5) << "on the preview's line";
            } else {
                EXPECT_NEAR(marks[i].center().y(), parts.time.center().y(), 1) << "on the title's line";
            }
        }
        if (!marks.empty() && c.hasPreview) {
            EXPECT_LT(parts.preview.right(), marks.front().left());
        }
        // The long preview is cut to its place.
        if (c.hasPreview) {
            EXPECT_LE(QFontMetricsF(parts.previewFont).horizontalAdvance(parts.shownPreview), parts.preview.width());
            EXPECT_TRUE(parts.shownPreview.endsWith(QChar(0x2026)));
        }
    }
}

TEST_F(ChatTileDelegateTest, TheSenderLeadsThePreviewAndADraftTakesItsPlace)
{
    Row group;
    group.sender = QStringLiteral("Ann");
    group.preview = QStringLiteral("See you");
    Row drafted = group;
    drafted.draft = QStringLiteral("Sounds good,\nsee you");
    Row longName = group;
    longName.sender = QStringLiteral("Bartholomew Maximilian Alexander von Hohenzollern-Sigmaringen the Third");
    const QModelIndex groupIndex = add(group);
    const QModelIndex draftIndex = add(drafted);
    const ChatTileDelegate::Geometry groupParts = geometryOf(groupIndex);
    const ChatTileDelegate::Geometry draftParts = geometryOf(draftIndex);
    const ChatTileDelegate::Geometry longParts = geometryOf(add(longName));

    EXPECT_EQ(groupParts.shownPrefix, QStringLiteral("Ann: "));
    EXPECT_EQ(groupParts.shownPreview, QStringLiteral("See you"));
    EXPECT_LE(groupParts.prefix.right(), groupParts.preview.left());
    EXPECT_EQ(draftParts.shownPrefix, QStringLiteral("Draft: "));
    EXPECT_EQ(draftParts.shownPreview, QStringLiteral("Sounds good, see you")) << "the draft, on one line";
    // A long name is cut short, with its colon, and leaves room for the message.
    EXPECT_TRUE(longParts.shownPrefix.endsWith(QChar(0x2026) + QStringLiteral(": ")))
        << longParts.shownPrefix.toStdString();
    EXPECT_EQ(longParts.shownPreview, QStringLiteral("See you"));

    // "Draft:" in the error colour, a sender's name in onSurface, the message in onSurfaceVariant.
    const QColor error = toQColor(kScheme.error);
    const QColor onSurface = toQColor(kScheme.onSurface);
    const QColor onSurfaceVariant = toQColor(kScheme.onSurfaceVariant);
    const QImage groupImage = paint(groupIndex);
    const QImage draftImage = paint(draftIndex);
    EXPECT_TRUE(inkIs(inkIn(draftImage, draftParts.prefix), error, {onSurface, onSurfaceVariant}));
    EXPECT_TRUE(inkIs(inkIn(groupImage, groupParts.prefix), onSurface, {error, onSurfaceVariant}));
    EXPECT_TRUE(inkIs(inkIn(draftImage, draftParts.preview), onSurfaceVariant, {error, onSurface}));
}

TEST_F(ChatTileDelegateTest, AMutedChatsCountIsNeutralAndStillReadable)
{
    Row loud;
    loud.unread = 4;
    loud.mentions = 1;
    Row muted = loud;
    muted.muted = true;
    Row mutedMarked;
    mutedMarked.marked = true;
    mutedMarked.muted = true;
    const QModelIndex loudIndex = add(loud);
    const QModelIndex mutedIndex = add(muted);
    const QModelIndex markedIndex = add(mutedMarked);

    // The fill under the digits, between them and the badge's lower edge.
    auto fill = [&](const QModelIndex &index, QRectF ChatTileDelegate::Geometry::*mark) {
        const QRectF badge = geometryOf(index).*mark;
        return paint(index).pixelColor(qFloor(badge.center().x()), qFloor(badge.center().y() + badge.height() * 0.4));
    };
    EXPECT_EQ(fill(loudIndex, &ChatTileDelegate::Geometry::badge), kPrimary);
    EXPECT_NE(fill(mutedIndex, &ChatTileDelegate::Geometry::badge), kPrimary);
    EXPECT_EQ(fill(mutedIndex, &ChatTileDelegate::Geometry::badge), toQColor(kScheme.outlineVariant));
    EXPECT_EQ(fill(mutedIndex, &ChatTileDelegate::Geometry::mention), kPrimary) << "a mention calls even when muted";

    const QRectF dot = geometryOf(markedIndex).dot;
    EXPECT_NE(paint(markedIndex).pixelColor(dot.center().toPoint()), kPrimary);
}

TEST_F(ChatTileDelegateTest, TheAvatarShowsThePhotoInACircleOrTheInitialsOnTheChatsColour)
{
    // A wide photo: blue at the sides, red in the middle half, which is what the circle shows.
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QPainter(&wide).fillRect(50, 0, 100, 100, Qt::red);
    Row photo;
    photo.avatar = wide;
    const QModelIndex photoIndex = add(photo);
    const QRectF avatar = geometryOf(photoIndex).avatar;
    const QImage image = paint(photoIndex);
    auto near = [](const QColor &pixel, const QColor &colour) { return distance(pixel, colour) < 30; };
    EXPECT_TRUE(near(image.pixelColor(avatar.center().toPoint()), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(qFloor(avatar.left()) + 3, qFloor(avatar.center().y())), Qt::red))
        << "cropped to the middle square, not squeezed";
    EXPECT_EQ(image.pixelColor(qFloor(avatar.left()) + 2, qFloor(avatar.top()) + 2), kSurface) << "a circle's corner";

    // Without a photo: the initials' colour, picked by the chat's id.
    Row initials;
    initials.chatId = -1001234567890; // a supergroup's id
    const QModelIndex initialsIndex = add(initials);
    const QRectF circle = geometryOf(initialsIndex).avatar;
    const QImage initialsImage = paint(initialsIndex);
    const AvatarColors colours = avatarColors(initials.chatId);
    EXPECT_EQ(initialsImage.pixelColor(qFloor(circle.left()) + 4, qFloor(circle.center().y())), colours.fill);
    int letterPixels = 0;
    for (int y = qFloor(circle.top()); y < qFloor(circle.bottom()); ++y) {
        for (int x = qFloor(circle.left()); x < qFloor(circle.right()); ++x)
            letterPixels += distance(initialsImage.pixelColor(x, y), colours.ink) < 30;
    }
    EXPECT_GT(letterPixels, 20) << "the letters are painted in their colour";

    // Neighbouring ids take every colour of the set, each with readable letters.
    QSet<QRgb> fills;
    for (qint64 id = -3; id <= 10; ++id) {
        const AvatarColors c = avatarColors(id);
        fills.insert(c.fill.rgb());
        EXPECT_GE(contrastRatio(c.fill.rgb(), c.ink.rgb()), 4.5) << "id " << id << " " << c.fill.name().toStdString();
        EXPECT_EQ(c.fill, avatarColors(id + 7).fill) << "the same colour for the same slot";
    }
    EXPECT_GE(fills.size(), 7);
}

TEST_F(ChatTileDelegateTest, ASearchsMatchesAreFilledInThePreviewAsFarAsItShows)
{
    const QColor fill = toQColor(kScheme.primaryContainer);
    // The columns of the preview's line that carry the match's fill.
    const auto filledColumns = [&](const QImage &image, const QRectF &preview) {
        QList<int> columns;
        const int y = qRound(preview.center().y());
        for (int x = qFloor(preview.left()); x < qCeil(preview.right()); ++x)
            if (image.pixelColor(x, y) == fill)
                columns.append(x);
        return columns;
    };
    const QString text = QStringLiteral("Who is up for lunch today?");
    const QModelIndex marked = add(Row{.preview = text, .sender = QStringLiteral("Bob")});
    model.setData(marked, QVariant::fromValue(TextMatches{{14, 5}}), ChatListModel::MatchRangesRole);
    const ChatTileDelegate::Geometry parts = geometryOf(marked);
    ASSERT_EQ(parts.shownPreview, text);
    const QList<int> columns = filledColumns(paint(marked), parts.preview);
    ASSERT_FALSE(columns.isEmpty()) << "the match is filled";
    const QFontMetricsF metrics(parts.previewFont);
    const qreal start = parts.preview.left() + metrics.horizontalAdvance(text.left(14));
    const qreal end = parts.preview.left() + metrics.horizontalAdvance(text.left(19));
    EXPECT_NEAR(columns.first(), start, 1.5);
    EXPECT_NEAR(columns.last(), end, 1.5);
    EXPECT_EQ(inkIn(paint(marked), parts.prefix), inkIn(paint(add(Row{.sender = QStringLiteral("Bob")})), parts.prefix))
        << "the sender is painted as in the chat list";

    // A preview without matches has no fill; a match past the ellipsis is not filled over it.
    EXPECT_TRUE(filledColumns(paint(add(Row{.preview = text})), parts.preview).isEmpty());
    const QString longText = QStringLiteral("Lunch ") + QString(200, QLatin1Char('x')) + QStringLiteral(" lunch");
    const QModelIndex elided = add(Row{.preview = longText});
    model.setData(elided, QVariant::fromValue(TextMatches{{0, 5}, {207, 5}}), ChatListModel::MatchRangesRole);
    const ChatTileDelegate::Geometry elidedParts = geometryOf(elided);
    ASSERT_TRUE(elidedParts.shownPreview.endsWith(QStringLiteral("…")));
    const QList<int> elidedColumns = filledColumns(paint(elided), elidedParts.preview);
    ASSERT_FALSE(elidedColumns.isEmpty());
    EXPECT_LT(elidedColumns.last(),
              elidedParts.preview.left()
                  + QFontMetricsF(elidedParts.previewFont).horizontalAdvance(QStringLiteral("Lunch")) + 2);
}

TEST_F(ChatTileDelegateTest, TicksAndThePinAreDrawn)
{
    Row sent;
    sent.status = ChatListModel::Sent;
    Row read;
    read.status = ChatListModel::Read;
    Row pinned;
    pinned.pinned = true;
    const QModelIndex sentIndex = add(sent);
    const QModelIndex readIndex = add(read);
    const QModelIndex pinnedIndex = add(pinned);
    const ChatTileDelegate::Geometry sentParts = geometryOf(sentIndex);
    const ChatTileDelegate::Geometry readParts = geometryOf(readIndex);

    EXPECT_TRUE(geometryOf(pinnedIndex).status.isEmpty()) << "no ticks for another's message";
    EXPECT_GT(readParts.status.width(), sentParts.status.width()) << "two ticks for a read message";
    const QColor onSurfaceVariant = toQColor(kScheme.onSurfaceVariant);
    EXPECT_TRUE(inkIs(inkIn(paint(sentIndex), sentParts.status), kPrimary, {onSurfaceVariant}));
    EXPECT_TRUE(inkIs(inkIn(paint(readIndex), readParts.status), kPrimary, {onSurfaceVariant}));
    // The second tick: the right part of the wider mark is painted too.
    const QRectF secondTick =
        readParts.status.adjusted(readParts.status.width() - sentParts.status.width() / 3, 0, 0, 0);
    EXPECT_TRUE(inkIs(inkIn(paint(readIndex), secondTick), kPrimary, {onSurfaceVariant}));

    const QRectF pin = geometryOf(pinnedIndex).pin;
    ASSERT_FALSE(pin.isEmpty());
    EXPECT_TRUE(inkIs(inkIn(paint(pinnedIndex), pin), onSurfaceVariant, {kPrimary}));
}

/// A few rows as the list shows them, saved into the test output folder to look at.
TEST_F(ChatTileDelegateTest, PaintsAListOfRows)
{
    const QDateTime now = QDateTime::currentDateTime();
    QImage photo(64, 64, QImage::Format_RGB32);
    QPainter photoPainter(&photo);
    photoPainter.fillRect(photo.rect(), QColor(0xFF8FB8DE));
    photoPainter.fillRect(16, 16, 32, 40, QColor(0xFF35506B));
    photoPainter.end();

    Row ann;
    ann.preview = QStringLiteral("See you at eight");
    ann.unread = 2;
    ann.status = ChatListModel::NotOutgoing;
    ann.avatar = photo;
    Row group;
    group.title = QStringLiteral("Project group");
    group.sender = QStringLiteral("Ben");
    group.preview = QStringLiteral("Who has the keys to the lab? I left mine at home again, sorry");
    group.unread = 42;
    group.mentions = 1;
    group.sent = now.addDays(-1);
    group.initials = QStringLiteral("PG");
    group.chatId = -100200;
    Row news;
    news.title = QStringLiteral("Announcements");
    news.preview = QStringLiteral("The release is out");
    news.unread = 1500;
    news.muted = true;
    news.sent = now.addDays(-3);
    news.initials = QStringLiteral("A");
    news.chatId = 3;
    Row draft;
    draft.title = QStringLiteral("Chris");
    draft.draft = QStringLiteral("I'll bring the");
    draft.sent = now.addDays(-10);
    draft.status = ChatListModel::Read;
    draft.pinned = true;
    draft.initials = QStringLiteral("C");
    draft.chatId = 4;
    Row mine;
    mine.title = QStringLiteral("Dana");
    mine.preview = QStringLiteral("Thanks!");
    mine.status = ChatListModel::Sent;
    mine.marked = true;
    mine.initials = QStringLiteral("D");
    mine.chatId = 5;
    for (const Row &row : {ann, group, news, draft, mine})
        add(row);

    QListView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setFrameShape(QFrame::NoFrame);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, kSurface);
    view.setPalette(palette);
    view.resize(kWidth, 5 * textScaled(72));
    view.show();
    view.doItemsLayout();
    const QImage image = view.viewport()->grab().toImage();

    // Every row shows its avatar's circle at the left. The picture has the screen's device
    // pixels, the geometry logical ones.
    const qreal ratio = image.devicePixelRatio();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QRect rect = view.visualRect(model.index(row, 0));
        const QRectF avatar = ChatTileDelegate::geometry(rect, model.index(row, 0)).avatar;
        const QPointF inside(avatar.left() + 4, avatar.center().y());
        EXPECT_NE(image.pixelColor((inside * ratio).toPoint()), kSurface) << "row " << row;
    }
    if (const QString folder = qEnvironmentVariable("CORVELLE_TEST_OUTPUT"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        const QString suffix = ratio == 1 ? QString() : QStringLiteral("-ratio-%1").arg(ratio);
        image.save(folder + QStringLiteral("/chat-rows%1.png").arg(suffix));
    }
}

} // namespace chat_tile
} // namespace
} // namespace corvelle::testing
