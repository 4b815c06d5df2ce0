// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_delegate.h"

#include "core/ui/material_color.h"
#include "core/ui/theme.h"
#include "features/avatars/presentation/avatar_painter.h"
#include "features/conversation/presentation/sender_look.h"
#include "support/contrast.h"

#include <QBuffer>
#include <QListView>
#include <QMouseEvent>
#include <QTest>
#include <QPainter>
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <deque>

namespace corvelle::testing {
namespace {
// Its own names: the suite compiles in batches with other tests.
namespace message_delegate {

const ColorScheme &kScheme = ColorScheme::appScheme();
const QColor kSurface = toQColor(kScheme.surface);
const QColor kOutgoingFill = toQColor(kScheme.primaryContainer);
const QColor kIncomingFill = toQColor(kScheme.surfaceContainerHigh);
const QColor kIncomingInk = toQColor(kScheme.onSurface);

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

/// How many pixels of `rect` are within `tolerance` of `color`.
int pixelsNear(const QImage &image, const QRectF &rect, const QColor &color, int tolerance = 12)
{
    int count = 0;
    const QRect pixels = rect.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            count += distance(image.pixelColor(x, y), color) <= tolerance;
    }
    return count;
}

MessageRow textRow(MessageId id, QString text, bool outgoing = false, std::vector<TextEntity> entities = {})
{
    MessageRow row;
    row.revision = 1;
    row.message.id = id;
    row.message.isOutgoing = outgoing;
    row.message.sender = {MessageSender::Kind::User, outgoing ? 1 : 2};
    row.message.content.kind = ContentKind::Text;
    row.message.content.text = text.toStdString();
    row.message.content.entities = std::move(entities);
    row.timeText = QStringLiteral("14:02");
    row.mark = outgoing ? DeliveryMark::Sent : DeliveryMark::None;
    return row;
}

/// Rows in a model, sized and painted by the delegate as a list 480 pixels wide would.
class MessageDelegateTest : public ::testing::Test {
protected:
    QModelIndex add(MessageRow row)
    {
        rows.push_back(std::move(row));
        auto *item = new QStandardItem;
        item->setData(QVariant::fromValue(static_cast<const MessageRow *>(&rows.back())), kMessageRowRole);
        model.appendRow(item);
        return model.index(model.rowCount() - 1, 0);
    }

    QRect rectOf(const QModelIndex &index, int width = kWidth) const
    {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 0);
        return QRect(QPoint(0, 0), delegate.sizeHint(option, index));
    }

    QImage paint(const QModelIndex &index) const
    {
        const QRect rect = rectOf(index);
        QImage image(rect.size(), QImage::Format_ARGB32);
        image.fill(kSurface);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = rect;
        delegate.paint(&painter, option, index);
        return image;
    }

    /// A press and a release at `point` of the row; with `twice`, a double-click's four events.
    void click(const QModelIndex &index, QPointF point, bool twice = false)
    {
        QStyleOptionViewItem option;
        option.rect = rectOf(index);
        QList<QEvent::Type> types{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
        if (twice)
            types << QEvent::MouseButtonDblClick << QEvent::MouseButtonRelease;
        for (QEvent::Type type : types) {
            QMouseEvent event(type, point, point, Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            delegate.editorEvent(&event, &model, option, index);
        }
    }

    QPointF centreOf(const QModelIndex &index, int position) const
    {
        const auto point = delegate.characterCenter(rectOf(index), index, position);
        EXPECT_TRUE(point.has_value()) << position;
        return point.value_or(QPointF(-1, -1));
    }

    static constexpr int kWidth = 480;
    std::deque<MessageRow> rows;
    QStandardItemModel model;
    MessageDelegate delegate;
};

TEST_F(MessageDelegateTest, OwnMessagesStandAtTheRightAndOthersAtTheLeft)
{
    const QModelIndex mine = add(textRow(1, QStringLiteral("On my way"), true));
    const QModelIndex theirs = add(textRow(2, QStringLiteral("See you at seven")));
    const QImage mineImage = paint(mine);
    const QImage theirImage = paint(theirs);
    const QRectF left(0, 0, kWidth / 2.0, mineImage.height());
    const QRectF right(kWidth / 2.0, 0, kWidth / 2.0, mineImage.height());

    EXPECT_EQ(pixelsNear(mineImage, left, kOutgoingFill), 0);
    EXPECT_GT(pixelsNear(mineImage, right, kOutgoingFill), 100);
    EXPECT_GT(pixelsNear(theirImage, left, kIncomingFill), 100);
    EXPECT_EQ(pixelsNear(theirImage, right.adjusted(0, 0, 0, theirImage.height() - right.height()), kIncomingFill), 0);

    // The time, and the mark for one's own message only, at the bubble's bottom right.
    const MessageDelegate::Geometry ownParts = delegate.geometry(rectOf(mine), mine);
    const MessageDelegate::Geometry theirParts = delegate.geometry(rectOf(theirs), theirs);
    EXPECT_FALSE(ownParts.mark.isEmpty());
    EXPECT_TRUE(theirParts.mark.isEmpty());
    EXPECT_NEAR(ownParts.mark.right(), ownParts.bubble.right() - textScaled(12), 1);
    EXPECT_GE(ownParts.footer.top(), ownParts.text.bottom());
    EXPECT_EQ(theirParts.footerText, "14:02");
}

TEST_F(MessageDelegateTest, HeightsAreLaidOutOncePerRevisionAndWidth)
{
    MessageRow row =
        textRow(1, QStringLiteral("A message that is long enough to wrap at some widths and not at others"));
    const QModelIndex index = add(row);
    const int first = rectOf(index).height();
    const int laidOut = delegate.layoutCount();
    EXPECT_EQ(rectOf(index).height(), first);
    paint(index);
    EXPECT_EQ(delegate.layoutCount(), laidOut) << "a second size or a paint at the same width lays nothing out";

    EXPECT_GT(rectOf(index, 200).height(), first) << "narrower, the text takes more lines";
    EXPECT_EQ(delegate.layoutCount(), laidOut + 1);
    rows.back().revision = 2;
    rows.back().message.content.text += " and then some more, edited";
    rectOf(index, 200);
    EXPECT_EQ(delegate.layoutCount(), laidOut + 2) << "a new revision is laid out again";
    delegate.forgetMessage(1);
    rectOf(index, 200);
    EXPECT_EQ(delegate.layoutCount(), laidOut + 3) << "a forgotten message is laid out afresh";

    // A long history: each row laid out once, heights kept for all, laid-out text for a few.
    QList<QModelIndex> many;
    for (int i = 0; i < 1000; ++i)
        many.append(add(textRow(100 + i, QStringLiteral("Message number %1 %2").arg(i).arg(QString(i % 50, 'x')))));
    QList<int> heights;
    for (const QModelIndex &each : many)
        heights.append(rectOf(each).height());
    const int afterFirstPass = delegate.layoutCount();
    EXPECT_EQ(afterFirstPass, laidOut + 3 + 1000);
    EXPECT_LE(delegate.keptLayouts(), 100);
    for (int i = 0; i < many.size(); ++i)
        ASSERT_EQ(rectOf(many[i]).height(), heights[i]);
    EXPECT_EQ(delegate.layoutCount(), afterFirstPass);
}

TEST_F(MessageDelegateTest, LongerTextMakesATallerRow)
{
    const QString line = QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ");
    const int one = rectOf(add(textRow(1, QStringLiteral("Hi")))).height();
    const int five = rectOf(add(textRow(2, line.repeated(5)))).height();
    const int manyLines = rectOf(add(textRow(3, QStringLiteral("a\nb\nc\nd")))).height();
    EXPECT_GT(five, one + 4 * typeLineHeight(TypeRole::BodyLarge));
    EXPECT_EQ(manyLines, one + 3 * typeLineHeight(TypeRole::BodyLarge)) << "line breaks break lines";
}

TEST_F(MessageDelegateTest, RightToLeftTextStaysInItsBubble)
{
    // Hebrew, short enough for a narrow bubble, and a longer one with a Latin word that wraps and
    // a short line after it.
    for (const QString &text :
         {QStringLiteral("שלום עולם"),
          QStringLiteral("שלום עולם, זה טקסט ארוך יותר עם example.com שעובר לשורה הבאה בבועה\nקצר")}) {
        const QModelIndex index = add(textRow(MessageId(rows.size() + 1), text, true));
        const QRect rect = rectOf(index);
        const MessageDelegate::Geometry parts = delegate.geometry(rect, index);
        for (int i = 0; i < text.size(); ++i) {
            const auto point = delegate.characterCenter(rect, index, i);
            ASSERT_TRUE(point.has_value());
            EXPECT_TRUE(parts.text.adjusted(-1, -1, 1, 1).contains(*point)) << i << " of " << text.toStdString();
        }
        // The last line starts at the right, as the text reads, however short.
        const auto last = delegate.characterCenter(rect, index, int(text.lastIndexOf(QLatin1Char('\n'))) + 1);
        EXPECT_GT(last.value_or(QPointF()).x(), parts.text.center().x()) << text.toStdString();
    }
}

TEST_F(MessageDelegateTest, AClickOnALinkGivesItsAddress)
{
    // An emoji outside the Basic Multilingual Plane before the link: offsets are UTF-16's.
    const QString text = QStringLiteral("🎉 see example.com or @ann now");
    const int url = text.indexOf(QStringLiteral("example.com"));
    const int mention = text.indexOf(QStringLiteral("@ann"));
    const QModelIndex index = add(textRow(1, text, false,
                                          {{url, 11, TextEntityKind::Url, {}, 0},
                                           {mention, 4, TextEntityKind::Mention, {}, 0},
                                           {url + 2, 3, TextEntityKind::Bold, {}, 0}}));
    QList<QUrl> opened;
    QStringList internal;
    QObject::connect(&delegate, &MessageDelegate::linkActivated, [&](const QUrl &u) { opened.append(u); });
    QObject::connect(&delegate, &MessageDelegate::internalLinkActivated, [&](const QString &t) { internal.append(t); });

    const MessageDelegate::Hit hit = delegate.hitTest(rectOf(index), index, centreOf(index, url + 3));
    EXPECT_EQ(hit.kind, MessageDelegate::Hit::Kind::Link);
    EXPECT_EQ(hit.position, url + 3);

    click(index, centreOf(index, url + 3), true);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("http://example.com")}) << "a double-click opens it once";
    click(index, centreOf(index, mention + 1));
    EXPECT_EQ(internal, QStringList{"@ann"});
    EXPECT_EQ(opened.size(), 1);

    // Off the links, and beside the bubble, nothing opens.
    click(index, centreOf(index, text.indexOf(QStringLiteral("see"))));
    click(index, QPointF(kWidth - 2, 10));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(internal.size(), 1);
}

TEST_F(MessageDelegateTest, ASpoilerIsHiddenUntilClickedThenItsLinkOpens)
{
    const QString text = QStringLiteral("The answer is WWWW https://a.b");
    const int secret = text.indexOf(QStringLiteral("WWWW"));
    const int url = text.indexOf(QStringLiteral("https"));
    const QModelIndex index = add(textRow(7, text, false,
                                          {{secret, 4, TextEntityKind::Spoiler, {}, 0},
                                           {url, 11, TextEntityKind::Url, {}, 0},
                                           {url, 11, TextEntityKind::Spoiler, {}, 0}}));
    auto secretBox = [&] {
        const QPointF a = centreOf(index, secret);
        const QPointF b = centreOf(index, secret + 3);
        return QRectF(a.x(), a.y() - 4, b.x() - a.x(), 8);
    };
    EXPECT_EQ(pixelsNear(paint(index), secretBox(), kIncomingInk, 40), 0) << "the hidden word shows no ink";

    QList<qint64> revealed;
    QList<QUrl> opened;
    QObject::connect(&delegate, &MessageDelegate::spoilersRevealedChanged, [&](qint64 id) { revealed.append(id); });
    QObject::connect(&delegate, &MessageDelegate::linkActivated, [&](const QUrl &u) { opened.append(u); });

    // The hidden link is a spoiler first: the click reveals, and opens nothing.
    EXPECT_EQ(delegate.hitTest(rectOf(index), index, centreOf(index, url + 2)).kind,
              MessageDelegate::Hit::Kind::Spoiler);
    click(index, centreOf(index, url + 2));
    EXPECT_EQ(revealed, QList<qint64>{7});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(delegate.spoilersRevealed(7));
    EXPECT_GT(pixelsNear(paint(index), secretBox(), kIncomingInk, 40), 0) << "the word is painted once revealed";

    click(index, centreOf(index, url + 2));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://a.b")});
}

TEST_F(MessageDelegateTest, InAListViewClicksReachTheDelegateAndLinksShowAHand)
{
    add(textRow(1, QStringLiteral("Earlier"), true));
    const QString text = QStringLiteral("read example.com please");
    const QModelIndex index = add(textRow(2, text, false, {{5, 11, TextEntityKind::Url, {}, 0}}));
    QList<QUrl> opened;
    QObject::connect(&delegate, &MessageDelegate::linkActivated, [&](const QUrl &u) { opened.append(u); });
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setSpacing(3);
    delegate.trackHover(&view);
    view.resize(kWidth, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const QRect rect = view.visualRect(index);
    EXPECT_EQ(rect.size(), rectOf(index, view.viewport()->width() - 6).size()) << "sized at the width it is painted at";
    const QPoint link = delegate.characterCenter(rect, index, 8).value_or(QPointF()).toPoint();
    auto moveTo = [&](QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, view.viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        return view.viewport()->cursor().shape();
    };
    EXPECT_EQ(moveTo(link), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo(delegate.characterCenter(rect, index, 1).value_or(QPointF()).toPoint()), Qt::ArrowCursor);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, link);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("http://example.com")});
}

TEST_F(MessageDelegateTest, SelectedTextIsPaintedAndPositionsFollowThePointer)
{
    const QString text = QStringLiteral("Select these words please");
    const QModelIndex index = add(textRow(1, text));
    const QRect rect = rectOf(index);
    const MessageDelegate::Geometry parts = delegate.geometry(rect, index);
    EXPECT_EQ(delegate.textPositionAt(rect, index, parts.text.topLeft() - QPointF(0, 5)), 0);
    EXPECT_EQ(delegate.textPositionAt(rect, index, parts.text.bottomLeft() + QPointF(0, 5)), text.size());
    const QPointF e = centreOf(index, 7);
    EXPECT_EQ(delegate.textPositionAt(rect, index, e - QPointF(2, 0)), 7) << "before the middle of 't'";
    EXPECT_EQ(delegate.textPositionAt(rect, index, e + QPointF(2, 0)), 8);

    const QColor selected = toQColor(kScheme.primary);
    const QRectF these(centreOf(index, 7).x(), parts.text.top(), centreOf(index, 11).x() - centreOf(index, 7).x(),
                       parts.text.height());
    EXPECT_EQ(pixelsNear(paint(index), these, selected), 0);
    delegate.setTextSelection(1, {7, 5});
    EXPECT_GT(pixelsNear(paint(index), these, selected), 50);
    delegate.setTextSelection(2, {0, 3});
    EXPECT_EQ(pixelsNear(paint(index), these, selected), 0) << "one selection, in another message";
}

TEST_F(MessageDelegateTest, GroupsShowTheSendersNameAndAvatar)
{
    MessageRow row = textRow(1, QStringLiteral("Hello all"));
    row.senderName = QStringLiteral("Ann Lee");
    row.initials = QStringLiteral("AL");
    row.showAvatar = true;
    row.message.sender.id = 3;
    const QModelIndex index = add(row);
    const MessageDelegate::Geometry parts = delegate.geometry(rectOf(index), index);
    ASSERT_FALSE(parts.avatar.isEmpty());
    EXPECT_LT(parts.avatar.right(), parts.bubble.left());
    EXPECT_EQ(parts.avatar.bottom(), parts.bubble.bottom());
    EXPECT_LT(parts.senderName.bottom(), parts.text.top() + 1);
    const QImage image = paint(index);
    const QColor fill = avatarColors(3).fill;
    EXPECT_GT(pixelsNear(image, parts.avatar, fill), 20) << "initials on their coloured circle";
    const QColor name = senderNameColor(3, kIncomingFill);
    EXPECT_GT(pixelsNear(image, parts.senderName, name, 40), 0);

    // Every sender's colour reads on either bubble, and a sender keeps theirs.
    for (qint64 id : {-1001234567890LL, -7LL, 0LL, 1LL, 2LL, 3LL, 4LL, 5LL, 6LL, 123456789LL}) {
        for (const QColor &bubble : {kIncomingFill, kOutgoingFill, QColor(Qt::black)})
            EXPECT_GE(contrastRatio(senderNameColor(id, bubble).rgb(), bubble.rgb()), 4.5) << id;
    }
    EXPECT_EQ(senderNameColor(8, kIncomingFill), senderNameColor(1, kIncomingFill));
}

TEST_F(MessageDelegateTest, AGroupNamesItsSenderOnceAndPicturesThemBesideItsLastBubble)
{
    const auto inGroup = [](MessageId id, bool joinsAbove, bool joinsBelow) {
        MessageRow row = textRow(id, QStringLiteral("Hello all"));
        row.senderName = QStringLiteral("Ann Lee");
        row.initials = QStringLiteral("AL");
        row.showAvatar = true;
        row.message.sender.id = 3;
        row.joinsAbove = joinsAbove;
        row.joinsBelow = joinsBelow;
        return row;
    };
    const QModelIndex first = add(inGroup(1, false, true));
    const QModelIndex middle = add(inGroup(2, true, true));
    const QModelIndex last = add(inGroup(3, true, false));
    const QModelIndex alone = add(inGroup(4, false, false));
    const auto partsOf = [&](const QModelIndex &index) { return delegate.geometry(rectOf(index), index); };

    EXPECT_FALSE(partsOf(first).senderName.isEmpty()) << "the name above the group's first bubble";
    EXPECT_TRUE(partsOf(middle).senderName.isEmpty());
    EXPECT_TRUE(partsOf(last).senderName.isEmpty());
    EXPECT_TRUE(partsOf(first).avatar.isEmpty());
    EXPECT_TRUE(partsOf(middle).avatar.isEmpty());
    ASSERT_FALSE(partsOf(last).avatar.isEmpty()) << "the avatar beside the group's last bubble";
    EXPECT_EQ(partsOf(last).avatar.bottom(), partsOf(last).bubble.bottom());
    EXPECT_EQ(partsOf(middle).bubble.left(), partsOf(alone).bubble.left()) << "every bubble keeps the avatar's place";

    // The space between two bubbles: below the one, above the other.
    const auto spaceBetween = [&](const QModelIndex &upper, const QModelIndex &lower) {
        return rectOf(upper).height() - partsOf(upper).bubble.bottom() + partsOf(lower).bubble.top();
    };
    EXPECT_LT(spaceBetween(first, middle), spaceBetween(last, alone)) << "a group's bubbles stand closer";
    EXPECT_EQ(spaceBetween(first, middle), spaceBetween(middle, last));
    EXPECT_LT(rectOf(middle).height(), rectOf(alone).height());
}

TEST_F(MessageDelegateTest, AMessagesPartsStackInTheBubble)
{
    MessageRow row = textRow(1, QStringLiteral("Harvest day"), true);
    row.forwardedFrom =
        QStringLiteral("Forwarded from Farm News with a very long channel name that cannot fit one line");
    row.replySender = QStringLiteral("Bob");
    row.replyLine = QStringLiteral("Are the apples ready? ").repeated(10);
    row.message.editDate = 100;
    row.dateLine = QStringLiteral("Today");
    row.unreadLineAbove = true;
    const QModelIndex index = add(row);
    const QRect rect = rectOf(index);
    const MessageDelegate::Geometry parts = delegate.geometry(rect, index);

    EXPECT_NEAR(parts.dateLine.center().x(), kWidth / 2.0, 1);
    EXPECT_LE(parts.dateLine.bottom(), parts.unreadLine.top());
    EXPECT_EQ(parts.unreadLine.width(), kWidth);
    EXPECT_LE(parts.unreadLine.bottom(), parts.bubble.top());
    for (const QRectF &inside : {parts.forwarded, parts.reply, parts.text, parts.footer})
        EXPECT_TRUE(parts.bubble.contains(inside)) << "inside the bubble";
    EXPECT_LE(parts.forwarded.bottom(), parts.reply.top());
    EXPECT_LE(parts.reply.bottom(), parts.text.top());
    EXPECT_LE(parts.text.bottom(), parts.footer.top());
    EXPECT_EQ(parts.reply.height(),
              typeLineHeight(TypeRole::LabelLarge) + typeLineHeight(TypeRole::BodyMedium) + 2 * textScaled(4))
        << "the quote is one line of its text, however long";
    EXPECT_EQ(parts.footerText, "edited 14:02");
    EXPECT_LE(parts.bubble.bottom(), rect.height());
}

QByteArray jpegOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor::fromHsv((x * 359) / size.width(), 255, 200));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

TEST_F(MessageDelegateTest, APhotoShowsItsBlurredStandInAtItsAspect)
{
    auto photo = [](MessageId id, int width, int height, QByteArray jpeg) {
        MessageRow row = textRow(id, QStringLiteral("Harvest day"));
        row.message.content.kind = ContentKind::Photo;
        row.message.content.media = {width, height, jpeg.toStdString(), 40, 40 * height / width};
        row.contentBox = QStringLiteral("Photo");
        return row;
    };
    const QByteArray jpeg = jpegOf({40, 22});
    ASSERT_FALSE(jpeg.isEmpty());
    const QModelIndex wide = add(photo(1, 1280, 720, jpeg));
    const QModelIndex tall = add(photo(2, 720, 1280, jpeg));
    const QModelIndex broken = add(photo(3, 800, 800, QByteArray("not a jpeg")));

    const MessageDelegate::Geometry wideParts = delegate.geometry(rectOf(wide), wide);
    ASSERT_FALSE(wideParts.media.isEmpty());
    EXPECT_TRUE(wideParts.contentBox.isEmpty());
    EXPECT_NEAR(wideParts.media.width() / wideParts.media.height(), 1280.0 / 720, 0.05);
    EXPECT_LE(wideParts.media.width(), textScaled(320));
    EXPECT_LE(wideParts.media.bottom(), wideParts.text.top()) << "the caption under the photo";
    const MessageDelegate::Geometry tallParts = delegate.geometry(rectOf(tall), tall);
    EXPECT_EQ(tallParts.media.height(), textScaled(320));
    EXPECT_NEAR(tallParts.media.width(), textScaled(320) * 720.0 / 1280, 1);

    // The stand-in's colours are painted: a hue the bubble does not have.
    const QImage image = paint(wide);
    const QRectF middle = wideParts.media.adjusted(4, 4, -4, -wideParts.media.height() / 2);
    EXPECT_EQ(pixelsNear(image, middle, kIncomingFill, 30), 0);
    // A stand-in that does not decode leaves a plain box, and no crash.
    const QImage plain = paint(broken);
    EXPECT_FALSE(plain.isNull());
    EXPECT_FALSE(delegate.geometry(rectOf(broken), broken).media.isEmpty());
}

TEST_F(MessageDelegateTest, ServiceMessagesAreCentredLines)
{
    MessageRow row;
    row.revision = 1;
    row.message.id = 5;
    row.isService = true;
    row.serviceText = QStringLiteral("Ann joined the group");
    const QModelIndex index = add(row);
    const MessageDelegate::Geometry parts = delegate.geometry(rectOf(index), index);
    EXPECT_TRUE(parts.bubble.isEmpty());
    ASSERT_FALSE(parts.service.isEmpty());
    EXPECT_NEAR(parts.service.center().x(), kWidth / 2.0, 1);
    EXPECT_LT(parts.service.width(), kWidth * 0.75);
}

TEST_F(MessageDelegateTest, BadRowsPaintWithoutCrashing)
{
    // Entities past the text, of no length, overlapping; a text of nothing but a line break; a
    // model without a row behind its index; a row too narrow for anything.
    const QModelIndex odd = add(textRow(1, QStringLiteral("short"), true,
                                        {{3, 100, TextEntityKind::Spoiler, {}, 0},
                                         {-5, 7, TextEntityKind::Url, {}, 0},
                                         {2, 0, TextEntityKind::Bold, {}, 0},
                                         {1000, 3, TextEntityKind::Pre, {}, 0}}));
    const QModelIndex empty = add(textRow(2, QStringLiteral("\n")));
    model.appendRow(new QStandardItem(QStringLiteral("no row")));
    const QModelIndex none = model.index(model.rowCount() - 1, 0);
    for (const QModelIndex &index : {odd, empty})
        EXPECT_FALSE(paint(index).isNull());
    EXPECT_EQ(rectOf(none).height(), 0);
    EXPECT_GT(rectOf(odd, 8).height(), 0);
    EXPECT_FALSE(delegate.characterCenter(rectOf(odd), odd, 5).has_value());
    EXPECT_EQ(delegate.hitTest(rectOf(none), none, QPointF(5, 5)).kind, MessageDelegate::Hit::Kind::None);
}

} // namespace message_delegate
} // namespace
} // namespace corvelle::testing
