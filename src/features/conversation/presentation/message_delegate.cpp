// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_delegate.h"

#include "core/ui/avatar_image.h"
#include "core/ui/delivery_ticks.h"
#include "core/ui/material_color.h"
#include "core/ui/theme.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

namespace corvelle {

namespace {

// The row: bubbles 12 pixels from the row's edges, 2 pixels above and below each message so that
// consecutive bubbles stand 4 apart.
constexpr int kSideInset = 12;
constexpr int kRowGap = 2;
// Bubbles take at most 80 % of the row beside the avatar, and never more than 520 pixels, so
// that lines stay short enough to read on a wide window.
constexpr qreal kBubbleShare = 0.8;
constexpr int kMaxBubbleWidth = 520;
constexpr int kBubblePaddingH = 12;
constexpr int kBubblePaddingV = 8;
constexpr qreal kBubbleRadius = 16;
// Between the parts inside a bubble: the name, the forward line, the quote, the content, the text.
constexpr int kPartGap = 4;
// The sender's avatar in groups: a 32-pixel circle, 8 pixels from the bubble.
constexpr int kAvatarSize = 32;
constexpr int kAvatarGap = 8;
constexpr qreal kInitialsShare = 0.4;
// A reply's quote: a 3-pixel bar, its text 8 pixels right of it, 4 above and below.
constexpr int kReplyBar = 3;
constexpr int kReplyPaddingH = 8;
constexpr int kReplyPaddingV = 4;
constexpr qreal kReplyRadius = 6;
// A photo's or a video's stand-in: within 320 pixels a side, never under 48.
constexpr int kMediaMax = 320;
constexpr int kMediaMin = 48;
constexpr qreal kMediaRadius = 10;
// Another content kind's box.
constexpr int kBoxPadding = 8;
constexpr qreal kBoxRadius = 8;
// Code blocks: their lines indented 8 pixels on a tinted ground. Quotations: a bar and 10 pixels.
constexpr int kCodePadding = 8;
constexpr int kQuoteIndent = 10;
constexpr int kQuoteBar = 3;
// The date's and the service message's pills, and the unread bar.
constexpr int kPillPaddingH = 12;
constexpr int kPillPaddingV = 4;
constexpr int kLineMargin = 6;
constexpr qreal kServiceShare = 0.75;
// The time line: 4 pixels between the time and the mark.
constexpr int kMarkGap = 4;
constexpr qreal kClockSize = 11;
constexpr qreal kFailedSize = 13;
// The focused row, as in the chat list: onSurface at 8 % over the row.
constexpr float kFocusLayerOpacity = 0.08f;
// Tints over a bubble's colour: the quote's ground and a content box's, code's.
constexpr float kTintOpacity = 0.10f;
// Rows whose laid-out text is kept: a few screens of messages.
constexpr int kKeptLayouts = 96;
// Minithumbnails, decoded, blurred and scaled: about 8 MB.
constexpr int kMediaCacheKiB = 8 * 1024;

/// Hues for senders, each dark enough for white initials on it (4.5:1): red, orange, violet,
/// green, teal, blue and pink. A name in the same hue is darkened further where its bubble needs.
constexpr std::array<QRgb, 7> kSenderHues = {0xFFC0392B, 0xFFAF5A0E, 0xFF7357C2, 0xFF2E7D4F,
                                             0xFF00777A, 0xFF2D6FC0, 0xFFB83D78};

double luminance(const QColor &color)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

/// `over` at `share` on top of `under`, opaque.
QColor blend(const QColor &under, const QColor &over, qreal share)
{
    return QColor::fromRgbF(float(under.redF() + (over.redF() - under.redF()) * share),
                            float(under.greenF() + (over.greenF() - under.greenF()) * share),
                            float(under.blueF() + (over.blueF() - under.blueF()) * share));
}

std::size_t hueSlot(qint64 id)
{
    const qint64 size = static_cast<qint64>(kSenderHues.size());
    return static_cast<std::size_t>(((id % size) + size) % size);
}

struct Fonts {
    qreal scale = textScale();
    QFont text = typeStyle(TypeRole::BodyLarge);
    QFont name = typeStyle(TypeRole::LabelLarge);
    QFont small = typeStyle(TypeRole::BodySmall);
    QFont replyLine = typeStyle(TypeRole::BodyMedium);
    QFont box = typeStyle(TypeRole::BodyMedium);
    QFont time = typeStyle(TypeRole::LabelSmall);
    QFont line = typeStyle(TypeRole::LabelLarge);
    QFont initials;
    int textLine = typeLineHeight(TypeRole::BodyLarge);
    int nameLine = typeLineHeight(TypeRole::LabelLarge);
    int smallLine = typeLineHeight(TypeRole::BodySmall);
    int replyLineHeight = typeLineHeight(TypeRole::BodyMedium);
    int boxLine = typeLineHeight(TypeRole::BodyMedium);
    int timeLine = typeLineHeight(TypeRole::LabelSmall);
    int lineLine = typeLineHeight(TypeRole::LabelLarge);
    int sideInset = textScaled(kSideInset);
    int rowGap = textScaled(kRowGap);
    int maxBubble = textScaled(kMaxBubbleWidth);
    int paddingH = textScaled(kBubblePaddingH);
    int paddingV = textScaled(kBubblePaddingV);
    int partGap = textScaled(kPartGap);
    int avatar = textScaled(kAvatarSize);
    int avatarGap = textScaled(kAvatarGap);
    int replyBar = textScaled(kReplyBar);
    int replyPaddingH = textScaled(kReplyPaddingH);
    int replyPaddingV = textScaled(kReplyPaddingV);
    int mediaMax = textScaled(kMediaMax);
    int mediaMin = textScaled(kMediaMin);
    int boxPadding = textScaled(kBoxPadding);
    int codePadding = textScaled(kCodePadding);
    int quoteIndent = textScaled(kQuoteIndent);
    int quoteBar = textScaled(kQuoteBar);
    int pillPaddingH = textScaled(kPillPaddingH);
    int pillPaddingV = textScaled(kPillPaddingV);
    int lineMargin = textScaled(kLineMargin);
    int markGap = textScaled(kMarkGap);

    Fonts()
    {
        small.setItalic(true);
        initials = typeStyle(TypeRole::TitleMedium);
        initials.setPixelSize(std::max(1, qRound(avatar * kInitialsShare)));
    }
};

/// The fonts and sizes of the rows, made again only when the text's size changes.
const Fonts &fonts()
{
    static Fonts kept;
    if (kept.scale != textScale())
        kept = Fonts();
    return kept;
}

/// The colours of a bubble: its fill, its text, its quieter text (the time), and its accents.
struct BubbleColors {
    QColor fill;
    QColor ink;
    QColor quiet;
    QColor accent;
};

BubbleColors bubbleColors(bool outgoing)
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    if (outgoing)
        return {toQColor(scheme.primaryContainer), toQColor(scheme.onPrimaryContainer),
                toQColor(scheme.onPrimaryContainer), toQColor(scheme.primary)};
    return {toQColor(scheme.surfaceContainerHigh), toQColor(scheme.onSurface), toQColor(scheme.onSurfaceVariant),
            toQColor(scheme.primary)};
}

QSizeF markSize(DeliveryMark mark)
{
    const qreal scale = textScale();
    switch (mark) {
    case DeliveryMark::Pending:
        return QSizeF(kClockSize, kClockSize) * scale;
    case DeliveryMark::Sent:
        return QSizeF(kTickWidth, kTickHeight) * scale;
    case DeliveryMark::Read:
        return QSizeF(kDoubleTickWidth, kTickHeight) * scale;
    case DeliveryMark::Failed:
        return QSizeF(kFailedSize, kFailedSize) * scale;
    case DeliveryMark::None:
        break;
    }
    return {};
}

bool showsMedia(const MessageRow &row)
{
    const ContentKind kind = row.message.content.kind;
    const MediaPreview &media = row.message.content.media;
    return (kind == ContentKind::Photo || kind == ContentKind::Video) && media.width > 0 && media.height > 0;
}

/// A medium's box: its aspect ratio within `maxWidth` × `maxHeight`, no side under `minSide`.
QSizeF mediaSize(const MediaPreview &media, qreal maxWidth, qreal maxHeight, qreal minSide)
{
    const qreal aspect = qreal(media.width) / media.height;
    qreal width = std::min<qreal>(maxWidth, media.width);
    qreal height = width / aspect;
    if (height > maxHeight) {
        height = maxHeight;
        width = height * aspect;
    }
    return {std::clamp<qreal>(qRound(width), std::min(minSide, maxWidth), maxWidth),
            std::clamp<qreal>(qRound(height), minSide, maxHeight)};
}

/// The width that a list view gives its rows: the viewport's, less the spacing at each side.
int rowWidthOf(const QStyleOptionViewItem &option)
{
    if (auto *view = qobject_cast<const QListView *>(option.widget))
        return std::max(0, view->viewport()->width() - 2 * view->spacing());
    return option.rect.width();
}

const MessageRow *rowOf(const QModelIndex &index)
{
    return index.data(MessageRowRole).value<const MessageRow *>();
}

QString footerTextOf(const MessageRow &row)
{
    if (row.message.editDate == 0)
        return row.timeText;
    const QString edited = MessageDelegate::tr("edited");
    return row.timeText.isEmpty() ? edited : edited + QLatin1Char(' ') + row.timeText;
}

/// A small image blurred by three passes of a box blur, which come close to a Gaussian.
QImage blurred(const QImage &source, int radius)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    if (width == 0 || height == 0 || radius < 1)
        return image;
    std::vector<QRgb> line(static_cast<std::size_t>(std::max(width, height)));
    auto pass = [&](bool horizontal) {
        const int length = horizontal ? width : height;
        const int count = horizontal ? height : width;
        for (int n = 0; n < count; ++n) {
            auto pixel = [&](int i) -> QRgb & {
                const int x = horizontal ? i : n;
                const int y = horizontal ? n : i;
                return reinterpret_cast<QRgb *>(image.scanLine(y))[x];
            };
            for (int i = 0; i < length; ++i)
                line[std::size_t(i)] = pixel(i);
            for (int i = 0; i < length; ++i) {
                int r = 0, g = 0, b = 0, a = 0, taken = 0;
                for (int k = std::max(0, i - radius); k <= std::min(length - 1, i + radius); ++k) {
                    const QRgb c = line[std::size_t(k)];
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                    a += qAlpha(c);
                    ++taken;
                }
                pixel(i) = qRgba(r / taken, g / taken, b / taken, a / taken);
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    return image;
}

/// A message's minithumbnail, decoded, blurred and scaled to `size` device pixels; null when
/// there is none or it does not decode.
QImage mediaStandIn(const MessageRow &row, QSize size)
{
    static QCache<QString, QImage> cache(kMediaCacheKiB);
    const MediaPreview &media = row.message.content.media;
    if (media.minithumbnailJpeg.empty() || size.isEmpty())
        return {};
    const QString key =
        QStringLiteral("%1/%2/%3x%4").arg(row.message.id).arg(row.revision).arg(size.width()).arg(size.height());
    if (const QImage *kept = cache.object(key))
        return *kept;
    const QByteArray jpeg =
        QByteArray::fromRawData(media.minithumbnailJpeg.data(), qsizetype(media.minithumbnailJpeg.size()));
    QImage decoded = QImage::fromData(jpeg, "JPEG");
    if (decoded.isNull())
        return {};
    // Minithumbnails are some 40 pixels a side; one larger is brought down first so that the
    // blur costs the same.
    if (decoded.width() > 64 || decoded.height() > 64)
        decoded = decoded.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage image = blurred(decoded, 1).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

/// Lays `layout`'s lines out `width` wide, each under the last at least a body line apart, the
/// lines of code blocks and quotations indented. Gives the widest line's natural width.
qreal layTextLines(QTextLayout &layout, const QList<TextBlock> &blocks, qreal width)
{
    const Fonts &f = fonts();
    qreal lineY = 0;
    qreal natural = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line that starts in a code block or a quotation is indented; a code block's by its
        // padding at both ends.
        qreal indent = 0;
        qreal trailing = 0;
        for (const TextBlock &block : blocks) {
            if (block.range.contains(line.textStart())) {
                indent = block.kind == TextBlock::Kind::Code ? f.codePadding : f.quoteIndent;
                trailing = block.kind == TextBlock::Kind::Code ? f.codePadding : 0;
            }
        }
        line.setLineWidth(std::max<qreal>(1, width - indent - trailing));
        const qreal step = std::max<qreal>(line.height(), f.textLine);
        line.setPosition(QPointF(indent, lineY + (step - line.height()) / 2));
        lineY += step;
        natural = std::max(natural, indent + line.naturalTextWidth() + trailing);
    }
    layout.endLayout();
    return natural;
}

/// The height of laid-out text: down to its last line's step.
qreal textHeight(const QTextLayout &layout)
{
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    const qreal step = std::max<qreal>(last.height(), fonts().textLine);
    return last.y() - (step - last.height()) / 2 + step;
}

} // namespace

/// A row laid out at one width, its rects relative to the row's top left.
struct MessageDelegate::RowLayout {
    std::uint32_t revision = 0;
    int width = 0;
    int height = 0;
    MessageDelegate::Geometry parts;
    QString shownName;
    QString shownForward;
    QString shownReplySender;
    QString shownReplyLine;
    QString mediaSize;
    FormattedText formatted;
    /// The text laid out, its lines relative to parts.text's top left; null without text.
    std::unique_ptr<QTextLayout> text;
};

MessageDelegate::MessageDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , _layouts(kKeptLayouts)
{
}

MessageDelegate::~MessageDelegate() = default;

int MessageDelegate::keptLayouts() const
{
    return int(_layouts.size());
}

QColor MessageDelegate::senderNameColor(qint64 senderId, const QColor &bubble)
{
    // Painting asks for a few colours over and over: each hue on each bubble is worked out once.
    static QHash<QPair<std::size_t, QRgb>, QColor> known;
    const QPair<std::size_t, QRgb> key(hueSlot(senderId), bubble.rgb());
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    QColor color = QColor::fromRgb(kSenderHues[hueSlot(senderId)]);
    // Each step takes a tenth off the lightness; black, the last resort, reads on any light bubble
    // and white on any dark one.
    const bool darkBubble = luminance(bubble) < 0.18;
    for (int step = 0; step < 40 && contrast(color, bubble) < 4.5; ++step)
        color = darkBubble ? color.lighter(112) : color.darker(112);
    if (contrast(color, bubble) < 4.5)
        color = darkBubble ? QColor(Qt::white) : QColor(Qt::black);
    known.insert(key, color);
    return color;
}

MessageDelegate::InitialsColors MessageDelegate::initialsColors(qint64 senderId)
{
    return {QColor::fromRgb(kSenderHues[hueSlot(senderId)]), QColor(Qt::white)};
}

void MessageDelegate::forgetMessage(MessageId messageId)
{
    _heights.remove(messageId);
    _layouts.remove(messageId);
    _revealed.remove(messageId);
    if (_selectedMessage == messageId)
        setTextSelection(0, {});
}

bool MessageDelegate::spoilersRevealed(MessageId messageId) const
{
    return _revealed.contains(messageId);
}

void MessageDelegate::dropStaleCaches() const
{
    if (_scale == textScale())
        return;
    _scale = textScale();
    _heights.clear();
    _layouts.clear();
}

const MessageDelegate::RowLayout &MessageDelegate::layoutOf(const MessageRow &row, int width) const
{
    dropStaleCaches();
    const MessageId id = row.message.id;
    if (RowLayout *kept = _layouts.object(id); kept && kept->revision == row.revision && kept->width == width)
        return *kept;

    ++_layoutCount;
    const Fonts &f = fonts();
    auto layout = std::make_unique<RowLayout>();
    layout->revision = row.revision;
    layout->width = width;
    Geometry &parts = layout->parts;

    qreal y = 0;
    if (!row.dateLine.isEmpty()) {
        const qreal textWidth = qCeil(QFontMetricsF(f.line).horizontalAdvance(row.dateLine));
        const qreal pillWidth = std::min<qreal>(width, textWidth + 2 * f.pillPaddingH);
        const qreal pillHeight = f.lineLine + 2 * f.pillPaddingV;
        parts.dateLine = QRectF((width - pillWidth) / 2, y + f.lineMargin, pillWidth, pillHeight);
        y = parts.dateLine.bottom() + f.lineMargin;
    }
    if (row.unreadLineAbove) {
        parts.unreadLine = QRectF(0, y + f.lineMargin, width, f.lineLine + 2 * f.pillPaddingV);
        y = parts.unreadLine.bottom() + f.lineMargin;
    }

    if (row.isService) {
        const qreal maxText = std::max<qreal>(1, width * kServiceShare - 2 * f.pillPaddingH);
        const QRectF bounds = QFontMetricsF(f.line).boundingRect(QRectF(0, 0, maxText, 1e6),
                                                                 Qt::TextWordWrap | Qt::AlignHCenter, row.serviceText);
        const qreal pillWidth = std::min<qreal>(width, qCeil(bounds.width()) + 2 * f.pillPaddingH);
        const qreal pillHeight = std::max<qreal>(f.lineLine, qCeil(bounds.height())) + 2 * f.pillPaddingV;
        parts.service = QRectF((width - pillWidth) / 2, y + f.rowGap + f.lineMargin, pillWidth, pillHeight);
        layout->height = qCeil(parts.service.bottom() + f.lineMargin + f.rowGap);
        RowLayout &result = *layout;
        _layouts.insert(id, layout.release());
        return result;
    }

    const bool outgoing = row.message.isOutgoing;
    const int avatarSpace = row.showAvatar ? f.avatar + f.avatarGap : 0;
    const qreal available = std::max(1, width - 2 * f.sideInset - avatarSpace);
    const qreal maxBubble = std::min<qreal>(
        std::max<qreal>(qFloor(available * kBubbleShare), std::min<qreal>(available, 160)), f.maxBubble);
    const qreal maxContent = std::max<qreal>(1, maxBubble - 2 * f.paddingH);
    qreal contentWidth = 0;
    // The parts stacked from the content's top left, each a height and a width.
    struct Stacked {
        QRectF *rect;
        qreal width;
        qreal height;
    };
    QList<Stacked> stack;

    if (!row.senderName.isEmpty()) {
        const QFontMetricsF metrics(f.name);
        layout->shownName = metrics.elidedText(row.senderName.simplified(), Qt::ElideRight, maxContent);
        stack.append({&parts.senderName,
                      std::min<qreal>(maxContent, qCeil(metrics.horizontalAdvance(layout->shownName))),
                      qreal(f.nameLine)});
    }
    if (!row.forwardedFrom.isEmpty()) {
        const QFontMetricsF metrics(f.small);
        layout->shownForward = metrics.elidedText(row.forwardedFrom.simplified(), Qt::ElideRight, maxContent);
        stack.append({&parts.forwarded,
                      std::min<qreal>(maxContent, qCeil(metrics.horizontalAdvance(layout->shownForward))),
                      qreal(f.smallLine)});
    }
    if (!row.replySender.isEmpty() || !row.replyLine.isEmpty()) {
        const qreal inner = std::max<qreal>(1, maxContent - f.replyBar - 2 * f.replyPaddingH);
        const QFontMetricsF senderMetrics(f.name);
        const QFontMetricsF lineMetrics(f.replyLine);
        layout->shownReplySender = senderMetrics.elidedText(row.replySender.simplified(), Qt::ElideRight, inner);
        layout->shownReplyLine = lineMetrics.elidedText(row.replyLine.simplified(), Qt::ElideRight, inner);
        const qreal textWidth = std::max(senderMetrics.horizontalAdvance(layout->shownReplySender),
                                         lineMetrics.horizontalAdvance(layout->shownReplyLine));
        stack.append({&parts.reply, std::min<qreal>(maxContent, qCeil(textWidth) + f.replyBar + 2 * f.replyPaddingH),
                      qreal(f.nameLine + f.replyLineHeight + 2 * f.replyPaddingV)});
    }
    if (showsMedia(row)) {
        const MediaPreview &media = row.message.content.media;
        const QSizeF size = mediaSize(media, std::min<qreal>(maxContent, f.mediaMax), f.mediaMax, f.mediaMin);
        layout->mediaSize = QStringLiteral("%1×%2").arg(media.width).arg(media.height);
        stack.append({&parts.media, size.width(), size.height()});
    } else if (!row.contentBox.isEmpty()) {
        const qreal inner = std::max<qreal>(1, maxContent - 2 * f.boxPadding);
        const QRectF bounds =
            QFontMetricsF(f.box).boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, row.contentBox);
        stack.append({&parts.contentBox, std::min<qreal>(maxContent, qCeil(bounds.width()) + 2 * f.boxPadding),
                      std::max<qreal>(f.boxLine, qCeil(bounds.height())) + 2 * f.boxPadding});
    }

    const QString text = QString::fromStdString(row.message.content.text);
    if (!text.isEmpty()) {
        const BubbleColors colors = bubbleColors(outgoing);
        layout->formatted =
            formatText(text, row.message.content.entities,
                       TextStyle{colors.accent, withAlpha(colors.ink, kTintOpacity), qreal(f.text.pixelSize())});
        auto textLayout = std::make_unique<QTextLayout>(layout->formatted.text, f.text);
        textLayout->setFormats(layout->formatted.formats);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The text's own direction, from its first strong letter: Hebrew or Arabic reads from the
        // right, and its lines stand at the bubble's right.
        // QTextLayout takes alignment literally, not as the leading side.
        const bool rightToLeft = layout->formatted.text.isRightToLeft();
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        textLayout->setTextOption(option);
        textLayout->setCacheEnabled(true);
        const qreal natural = layTextLines(*textLayout, layout->formatted.blocks, maxContent);
        // Code blocks fill the bubble's width whatever their text's.
        const QList<TextBlock> &blocks = layout->formatted.blocks;
        const bool hasCode = std::any_of(blocks.cbegin(), blocks.cend(),
                                         [](const TextBlock &b) { return b.kind == TextBlock::Kind::Code; });
        const qreal textWidth = hasCode ? maxContent : std::min<qreal>(maxContent, qCeil(natural));
        stack.append({&parts.text, textWidth, textHeight(*textLayout)});
        layout->text = std::move(textLayout);
    }

    // The time line: "edited", the time and the mark.
    parts.footerText = footerTextOf(row);
    const QSizeF mark = outgoing ? markSize(row.mark) : QSizeF();
    const qreal timeWidth =
        parts.footerText.isEmpty() ? 0 : qCeil(QFontMetricsF(f.time).horizontalAdvance(parts.footerText));
    const qreal footerWidth = timeWidth + mark.width() + (timeWidth > 0 && mark.width() > 0 ? f.markGap : 0);
    if (footerWidth > 0)
        stack.append({&parts.footer, std::min<qreal>(maxContent, footerWidth), qreal(f.timeLine)});

    for (const Stacked &part : stack)
        contentWidth = std::max(contentWidth, part.width);
    // Lines aligned at the right were laid out at the widest the bubble may be: laid out again at
    // its width, they end at its right edge. The lines' breaks are the same, as each fitted.
    if (layout->text && layout->text->textOption().textDirection() == Qt::RightToLeft && contentWidth < maxContent) {
        layTextLines(*layout->text, layout->formatted.blocks, contentWidth);
        for (Stacked &part : stack) {
            if (part.rect == &parts.text)
                part.height = textHeight(*layout->text);
        }
    }
    const qreal bubbleWidth = std::max<qreal>(contentWidth + 2 * f.paddingH, 2 * kBubbleRadius);
    const qreal bubbleLeft = outgoing ? width - f.sideInset - bubbleWidth : f.sideInset + avatarSpace;
    qreal contentY = y + f.rowGap + f.paddingV;
    const qreal contentLeft = bubbleLeft + f.paddingH;
    for (int i = 0; i < stack.size(); ++i) {
        const Stacked &part = stack[i];
        if (i > 0)
            contentY += f.partGap;
        const bool isFooter = part.rect == &parts.footer;
        // The footer stands at the bubble's right; the text takes the content's width.
        const qreal left = isFooter ? contentLeft + contentWidth - part.width : contentLeft;
        const qreal partWidth = part.rect == &parts.text ? contentWidth : part.width;
        *part.rect = QRectF(left, contentY, partWidth, part.height);
        contentY += part.height;
    }
    if (!parts.footer.isEmpty() && mark.width() > 0)
        parts.mark = QRectF(parts.footer.right() - mark.width(), parts.footer.center().y() - mark.height() / 2,
                            mark.width(), mark.height());
    const qreal bubbleTop = y + f.rowGap;
    parts.bubble = QRectF(bubbleLeft, bubbleTop, bubbleWidth,
                          std::max<qreal>(contentY + f.paddingV - bubbleTop, 2 * kBubbleRadius));
    if (row.showAvatar)
        parts.avatar = QRectF(f.sideInset, parts.bubble.bottom() - f.avatar, f.avatar, f.avatar);
    layout->height = qCeil(std::max(parts.bubble.bottom(), parts.avatar.bottom()) + f.rowGap);

    RowLayout &result = *layout;
    _layouts.insert(id, layout.release());
    return result;
}

QSize MessageDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = rowWidthOf(option);
    const MessageRow *row = rowOf(index);
    if (!row)
        return {width, 0};
    dropStaleCaches();
    const auto kept = _heights.constFind(row->message.id);
    if (kept != _heights.cend() && kept->revision == row->revision && kept->width == width)
        return {width, kept->height};
    const int height = layoutOf(*row, width).height;
    _heights.insert(row->message.id, {row->revision, width, height});
    return {width, height};
}

MessageDelegate::Geometry MessageDelegate::geometry(const QRect &rowRect, const QModelIndex &index) const
{
    const MessageRow *row = rowOf(index);
    if (!row)
        return {};
    Geometry parts = layoutOf(*row, rowRect.width()).parts;
    for (QRectF *rect :
         {&parts.dateLine, &parts.unreadLine, &parts.service, &parts.bubble, &parts.avatar, &parts.senderName,
          &parts.forwarded, &parts.reply, &parts.media, &parts.contentBox, &parts.text, &parts.footer, &parts.mark}) {
        if (!rect->isNull())
            rect->translate(rowRect.topLeft());
    }
    return parts;
}

MessageDelegate::Hit MessageDelegate::hitTestLayout(const RowLayout &layout, const MessageRow &row,
                                                    const QPointF &point) const
{
    Hit hit;
    if (!layout.text || !layout.parts.text.contains(point))
        return hit;
    const QPointF local = point - layout.parts.text.topLeft();
    for (int i = 0; i < layout.text->lineCount(); ++i) {
        const QTextLine line = layout.text->lineAt(i);
        const QRectF lineRect = line.rect();
        if (local.y() < lineRect.top() || local.y() >= lineRect.bottom())
            continue;
        if (local.x() < line.x() || local.x() > line.x() + line.naturalTextWidth())
            return hit;
        hit.position = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        break;
    }
    if (hit.position < 0)
        return hit;
    if (!_revealed.contains(row.message.id) && layout.formatted.spoilerAt(hit.position) >= 0) {
        hit.kind = Hit::Kind::Spoiler;
        return hit;
    }
    if (const TextLink *link = layout.formatted.linkAt(hit.position)) {
        hit.kind = Hit::Kind::Link;
        hit.link = *link;
    }
    return hit;
}

MessageDelegate::Hit MessageDelegate::hitTest(const QRect &rowRect, const QModelIndex &index,
                                              const QPointF &point) const
{
    const MessageRow *row = rowOf(index);
    if (!row)
        return {};
    return hitTestLayout(layoutOf(*row, rowRect.width()), *row, point - QPointF(rowRect.topLeft()));
}

std::optional<QPointF> MessageDelegate::characterCenter(const QRect &rowRect, const QModelIndex &index,
                                                        int position) const
{
    const MessageRow *row = rowOf(index);
    if (!row)
        return std::nullopt;
    const RowLayout &layout = layoutOf(*row, rowRect.width());
    if (!layout.text || position < 0 || position >= layout.formatted.text.size())
        return std::nullopt;
    const QTextLine line = layout.text->lineForTextPosition(position);
    if (!line.isValid())
        return std::nullopt;
    const qreal x = (line.cursorToX(position) + line.cursorToX(position + 1)) / 2;
    return layout.parts.text.topLeft() + QPointF(rowRect.topLeft()) + QPointF(x, line.y() + line.height() / 2);
}

int MessageDelegate::textPositionAt(const QRect &rowRect, const QModelIndex &index, const QPointF &point) const
{
    const MessageRow *row = rowOf(index);
    if (!row)
        return -1;
    const RowLayout &layout = layoutOf(*row, rowRect.width());
    if (!layout.text || layout.text->lineCount() == 0)
        return -1;
    const QPointF local = point - QPointF(rowRect.topLeft()) - layout.parts.text.topLeft();
    if (local.y() < layout.text->lineAt(0).y())
        return 0;
    for (int i = 0; i < layout.text->lineCount(); ++i) {
        const QTextLine line = layout.text->lineAt(i);
        if (local.y() < line.y() + line.height())
            return line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
    }
    return int(layout.formatted.text.size());
}

void MessageDelegate::setTextSelection(MessageId messageId, TextRange range)
{
    if (range.length <= 0) {
        _selectedMessage = 0;
        _selection = {};
        return;
    }
    _selectedMessage = messageId;
    _selection = range;
}

namespace {

/// The rects that a stretch of text covers, one for each line it touches, in the layout's terms.
QList<QRectF> rangeRects(const QTextLayout &layout, const TextRange &range)
{
    QList<QRectF> rects;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int start = std::max(range.start, line.textStart());
        const int end = std::min(range.end(), line.textStart() + line.textLength());
        if (start >= end)
            continue;
        const qreal x1 = line.cursorToX(start);
        const qreal x2 = line.cursorToX(end);
        rects.append(QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height()));
    }
    return rects;
}

/// The lines that a block's text covers: from the top of its first to the bottom of its last.
QRectF blockBand(const QTextLayout &layout, const TextRange &range)
{
    QRectF band;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (line.textStart() >= range.end() || line.textStart() + line.textLength() <= range.start)
            continue;
        const QRectF rect(0, line.y(), 1, line.height());
        band = band.isNull() ? rect : band.united(rect);
    }
    return band;
}

void paintMark(QPainter &painter, const QRectF &box, DeliveryMark mark, const BubbleColors &colors)
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    switch (mark) {
    case DeliveryMark::Pending: {
        const qreal stroke = kTickStroke * textScale() * 0.8;
        painter.setPen(QPen(colors.quiet, stroke, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const QRectF face = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        painter.drawEllipse(face);
        const QPointF centre = face.center();
        painter.drawLine(centre, centre - QPointF(0, face.height() * 0.3));
        painter.drawLine(centre, centre + QPointF(face.width() * 0.25, 0));
        break;
    }
    case DeliveryMark::Sent:
    case DeliveryMark::Read:
        paintTicks(painter, box, mark == DeliveryMark::Read, colors.accent);
        break;
    case DeliveryMark::Failed: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(scheme.error));
        painter.drawEllipse(box);
        const qreal stroke = box.width() * 0.14;
        painter.setPen(QPen(toQColor(scheme.onError), stroke, Qt::SolidLine, Qt::RoundCap));
        const qreal x = box.center().x();
        painter.drawLine(QPointF(x, box.top() + box.height() * 0.25), QPointF(x, box.top() + box.height() * 0.55));
        painter.drawPoint(QPointF(x, box.top() + box.height() * 0.75));
        break;
    }
    case DeliveryMark::None:
        break;
    }
}

void paintAvatar(QPainter &painter, const QRectF &box, const MessageRow &row)
{
    if (!row.avatar.isNull()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        painter.drawImage(box, circularAvatar(row.avatar, std::max(1, qRound(box.width() * ratio))));
        return;
    }
    const auto colors = MessageDelegate::initialsColors(row.message.sender.id);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.fill);
    painter.drawEllipse(box);
    const QString initials = row.initials.isEmpty() ? firstLetter(row.senderName) : row.initials;
    painter.setPen(colors.ink);
    painter.setFont(fonts().initials);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, initials);
}

void paintMedia(QPainter &painter, const QRectF &box, const MessageRow &row, const QString &size,
                const BubbleColors &colors)
{
    QPainterPath clip;
    clip.addRoundedRect(box, kMediaRadius, kMediaRadius);
    painter.save();
    painter.setClipPath(clip, Qt::IntersectClip);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QImage image = mediaStandIn(row, (box.size() * ratio).toSize());
    if (image.isNull())
        painter.fillRect(box, blend(colors.fill, colors.ink, 0.15));
    else
        painter.drawImage(box, image);
    painter.restore();

    const Fonts &f = fonts();
    if (row.message.content.kind == ContentKind::Video) {
        // A play sign in a dark circle at the middle.
        const qreal side = std::min<qreal>(f.avatar * 1.25, std::min(box.width(), box.height()) * 0.6);
        const QRectF circle(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawEllipse(circle);
        QPainterPath play;
        play.moveTo(circle.center() + QPointF(-side * 0.15, -side * 0.22));
        play.lineTo(circle.center() + QPointF(side * 0.25, 0));
        play.lineTo(circle.center() + QPointF(-side * 0.15, side * 0.22));
        play.closeSubpath();
        painter.setBrush(Qt::white);
        painter.drawPath(play);
    }
    // The size in a dark pill at the bottom left.
    painter.setFont(f.time);
    const QFontMetricsF metrics(f.time);
    const qreal pillWidth = qCeil(metrics.horizontalAdvance(size)) + 2 * f.partGap * 1.5;
    const qreal pillHeight = f.timeLine + f.partGap / 2.0;
    const QRectF pill(box.left() + f.partGap * 1.5, box.bottom() - pillHeight - f.partGap * 1.5,
                      std::min(pillWidth, box.width()), pillHeight);
    if (pill.top() > box.top()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, size);
    }
}

} // namespace

void MessageDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const MessageRow *row = rowOf(index);
    if (!row)
        return;
    const RowLayout &layout = layoutOf(*row, option.rect.width());
    const Geometry &parts = layout.parts;
    const ColorScheme &scheme = ColorScheme::appScheme();
    const Fonts &f = fonts();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_HasFocus)
        painter->fillRect(option.rect, withAlpha(toQColor(scheme.onSurface), kFocusLayerOpacity));
    painter->translate(option.rect.topLeft());

    if (!parts.dateLine.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(toQColor(scheme.surfaceContainer));
        painter->drawRoundedRect(parts.dateLine, parts.dateLine.height() / 2, parts.dateLine.height() / 2);
        painter->setPen(toQColor(scheme.onSurfaceVariant));
        painter->setFont(f.line);
        painter->drawText(parts.dateLine, Qt::AlignCenter | Qt::TextSingleLine, row->dateLine);
    }
    if (!parts.unreadLine.isEmpty()) {
        painter->fillRect(parts.unreadLine, toQColor(scheme.secondaryContainer));
        painter->setPen(toQColor(scheme.onSecondaryContainer));
        painter->setFont(f.line);
        painter->drawText(parts.unreadLine, Qt::AlignCenter | Qt::TextSingleLine, tr("Unread messages"));
    }
    if (row->isService) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(toQColor(scheme.surfaceContainer));
        const qreal radius = std::min<qreal>(parts.service.height() / 2, f.lineLine / 2.0 + f.pillPaddingV);
        painter->drawRoundedRect(parts.service, radius, radius);
        painter->setPen(toQColor(scheme.onSurfaceVariant));
        painter->setFont(f.line);
        painter->drawText(parts.service.adjusted(f.pillPaddingH, f.pillPaddingV, -f.pillPaddingH, -f.pillPaddingV),
                          Qt::AlignCenter | Qt::TextWordWrap, row->serviceText);
        painter->restore();
        return;
    }

    const BubbleColors colors = bubbleColors(row->message.isOutgoing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.fill);
    painter->drawRoundedRect(parts.bubble, kBubbleRadius, kBubbleRadius);
    if (!parts.avatar.isEmpty())
        paintAvatar(*painter, parts.avatar, *row);

    if (!parts.senderName.isEmpty()) {
        painter->setPen(senderNameColor(row->message.sender.id, colors.fill));
        painter->setFont(f.name);
        painter->drawText(parts.senderName, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.shownName);
    }
    if (!parts.forwarded.isEmpty()) {
        painter->setPen(colors.quiet);
        painter->setFont(f.small);
        painter->drawText(parts.forwarded, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.shownForward);
    }
    if (!parts.reply.isEmpty()) {
        const QRectF &reply = parts.reply;
        QPainterPath ground;
        ground.addRoundedRect(reply, kReplyRadius, kReplyRadius);
        painter->save();
        painter->setClipPath(ground, Qt::IntersectClip);
        painter->fillRect(reply, withAlpha(colors.accent, kTintOpacity));
        painter->fillRect(QRectF(reply.left(), reply.top(), f.replyBar, reply.height()), colors.accent);
        painter->restore();
        const qreal left = reply.left() + f.replyBar + f.replyPaddingH;
        const qreal textWidth = std::max<qreal>(1, reply.right() - f.replyPaddingH - left);
        painter->setPen(colors.accent);
        painter->setFont(f.name);
        painter->drawText(QRectF(left, reply.top() + f.replyPaddingV, textWidth, f.nameLine),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.shownReplySender);
        painter->setPen(colors.ink);
        painter->setFont(f.replyLine);
        painter->drawText(QRectF(left, reply.top() + f.replyPaddingV + f.nameLine, textWidth, f.replyLineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.shownReplyLine);
    }
    if (!parts.media.isEmpty())
        paintMedia(*painter, parts.media, *row, layout.mediaSize, colors);
    if (!parts.contentBox.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(colors.ink, kTintOpacity));
        painter->drawRoundedRect(parts.contentBox, kBoxRadius, kBoxRadius);
        painter->setPen(colors.ink);
        painter->setFont(f.box);
        painter->drawText(parts.contentBox.adjusted(f.boxPadding, f.boxPadding, -f.boxPadding, -f.boxPadding),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, row->contentBox);
    }

    if (layout.text) {
        const QPointF origin = parts.text.topLeft();
        for (const TextBlock &block : layout.formatted.blocks) {
            const QRectF band = blockBand(*layout.text, block.range).translated(origin);
            if (band.isNull())
                continue;
            if (block.kind == TextBlock::Kind::Code) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(withAlpha(colors.ink, kTintOpacity));
                painter->drawRoundedRect(QRectF(parts.text.left(), band.top(), parts.text.width(), band.height()),
                                         kBoxRadius / 2, kBoxRadius / 2);
            } else {
                painter->fillRect(QRectF(parts.text.left(), band.top(), f.quoteBar, band.height()), colors.accent);
            }
        }
        painter->setPen(colors.ink);
        QList<QTextLayout::FormatRange> selections;
        if (_selectedMessage == row->message.id && _selection.length > 0) {
            QTextCharFormat selected;
            selected.setBackground(toQColor(scheme.primary));
            selected.setForeground(toQColor(scheme.onPrimary));
            selections.append({_selection.start, _selection.length, selected});
        }
        layout.text->draw(painter, origin, selections);
        if (!_revealed.contains(row->message.id)) {
            // Hidden text under an opaque block of the text's colour softened into the bubble's.
            const QColor veil = blend(colors.fill, colors.ink, 0.45);
            for (const TextRange &spoiler : layout.formatted.spoilers) {
                for (const QRectF &rect : rangeRects(*layout.text, spoiler)) {
                    painter->setPen(Qt::NoPen);
                    painter->setBrush(veil);
                    painter->drawRoundedRect(rect.translated(origin).adjusted(-1, 1, 1, -1), 3, 3);
                }
            }
        }
    }

    if (!parts.footer.isEmpty()) {
        painter->setPen(colors.quiet);
        painter->setFont(f.time);
        const qreal textRight = parts.mark.isEmpty() ? parts.footer.right() : parts.mark.left() - f.markGap;
        painter->drawText(QRectF(parts.footer.left(), parts.footer.top(),
                                 std::max<qreal>(0, textRight - parts.footer.left()), parts.footer.height()),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, parts.footerText);
        if (!parts.mark.isEmpty())
            paintMark(*painter, parts.mark, row->mark, colors);
    }
    painter->restore();
}

bool MessageDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const MessageRow *row = rowOf(index);
    if (mouse->button() != Qt::LeftButton || !row)
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    const Hit hit = hitTest(option.rect, index, mouse->position());
    const TextRange range = hit.kind == Hit::Kind::Link ? hit.link.range : TextRange{hit.position, 1};
    if (type == QEvent::MouseButtonDblClick) {
        // The double-click's first click has done what it does; the second does not repeat it.
        return hit.kind != Hit::Kind::None;
    }
    if (type == QEvent::MouseButtonPress) {
        _press = {row->message.id, hit.kind, range};
        return hit.kind != Hit::Kind::None;
    }
    // A click is a press and a release on the same link, or anywhere on the same message's spoilers.
    const Press press = std::exchange(_press, Press{});
    if (hit.kind == Hit::Kind::None || press.messageId != row->message.id || press.kind != hit.kind)
        return false;
    if (hit.kind == Hit::Kind::Spoiler) {
        _revealed.insert(row->message.id);
        if (auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget)))
            view->update(index);
        else if (option.widget)
            const_cast<QWidget *>(option.widget)->update(option.rect);
        Q_EMIT spoilersRevealedChanged(row->message.id);
        return true;
    }
    if (press.range != hit.link.range)
        return false;
    if (hit.link.url.isValid())
        Q_EMIT linkActivated(hit.link.url);
    else
        Q_EMIT internalLinkActivated(hit.link.target);
    return true;
}

void MessageDelegate::trackHover(QAbstractItemView *view)
{
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

bool MessageDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) {
        auto *viewport = qobject_cast<QWidget *>(watched);
        auto *view = viewport ? qobject_cast<QAbstractItemView *>(viewport->parentWidget()) : nullptr;
        if (view) {
            bool active = false;
            if (event->type() == QEvent::MouseMove) {
                const QPointF point = static_cast<QMouseEvent *>(event)->position();
                const QModelIndex index = view->indexAt(point.toPoint());
                if (index.isValid())
                    active = hitTest(view->visualRect(index), index, point).kind != Hit::Kind::None;
            }
            if (active)
                viewport->setCursor(Qt::PointingHandCursor);
            else
                viewport->unsetCursor();
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace corvelle
