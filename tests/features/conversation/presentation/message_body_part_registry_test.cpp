// SPDX-License-Identifier: GPL-3.0-or-later
// Which part lays out a message's body, by its content kind, and how the row takes in what a part
// lays out.
#include "features/conversation/presentation/message_body_part_registry.h"

#include "features/conversation/presentation/message_layout.h"
#include "features/conversation/presentation/message_painter.h"
#include "features/conversation/presentation/minithumbnail_body_part.h"
#include "features/conversation/presentation/summary_body_part.h"
#include "features/conversation/presentation/text_body_part.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

namespace corvelle::testing {
namespace {
// Its own names: the suite compiles in batches with other tests.
namespace message_body_part_registry {

TEST(MessageBodyPartRegistry, EachContentKindGetsItsPartAndAnyOtherTheSummary)
{
    const MessageBodyPartRegistry &registry = MessageBodyPartRegistry::standard();
    const struct {
        ContentKind kind;
        std::type_index part;
    } cases[] = {
        {ContentKind::Text, typeid(TextBodyPart)},           {ContentKind::Photo, typeid(MinithumbnailBodyPart)},
        {ContentKind::Video, typeid(MinithumbnailBodyPart)}, {ContentKind::Document, typeid(SummaryBodyPart)},
        {ContentKind::VoiceNote, typeid(SummaryBodyPart)},   {ContentKind::Poll, typeid(SummaryBodyPart)},
        {ContentKind::Unknown, typeid(SummaryBodyPart)},
    };
    for (const auto &each : cases) {
        const MessageBodyPart &part = registry.partFor(each.kind);
        EXPECT_EQ(std::type_index(typeid(part)), each.part) << int(each.kind);
    }
}

/// A body of one fixed box, which counts how often it is painted.
class BoxPart : public MessageBodyPart {
public:
    void layout(const MessageRow &, qreal, MessageBodyLayout &body) const override
    {
        body.boxes.append({&MessageGeometry::contentBox, 100, 40, false});
    }
    void paint(QPainter &, const MessageRow &, const MessageBodyLayout &,
               const MessageBodyPaint &context) const override
    {
        ++painted;
        paintedAt = context.parts.contentBox;
    }
    mutable int painted = 0;
    mutable QRectF paintedAt;
};

TEST(MessageBodyPartRegistry, APartAddedForAKindLaysOutThatKindsBodyInTheBubble)
{
    auto part = std::make_shared<BoxPart>();
    MessageBodyPartRegistry registry(std::make_shared<SummaryBodyPart>());
    registry.add(ContentKind::Document, part);
    EXPECT_EQ(&registry.partFor(ContentKind::Document), part.get());
    EXPECT_EQ(std::type_index(typeid(registry.partFor(ContentKind::Audio))), std::type_index(typeid(SummaryBodyPart)));

    MessageRow row;
    row.revision = 1;
    row.message.id = 1;
    row.message.content.kind = ContentKind::Document;
    row.contentBox = QStringLiteral("File: report.pdf");
    row.timeText = QStringLiteral("14:02");
    const MessageLayout layout(registry);
    const QRect rowRect(0, 100, 480, layout.heightOf(row, 480));
    const MessageGeometry parts = layout.geometry(row, rowRect);
    EXPECT_EQ(parts.contentBox.size(), QSizeF(100, 40)) << "the part's box, not the summary's";
    EXPECT_TRUE(parts.bubble.contains(parts.contentBox));
    EXPECT_LE(parts.contentBox.bottom(), parts.footer.top());
    EXPECT_EQ(layout.hitTest(row, rowRect, parts.contentBox.center(), false).kind, MessageHit::Kind::None);

    QImage image(rowRect.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    paintMessageRow(painter, QRect(QPoint(0, 0), rowRect.size()), row, layout.layoutOf(row, 480), {});
    EXPECT_EQ(part->painted, 1);
    EXPECT_EQ(part->paintedAt, parts.contentBox.translated(0, -100)) << "painted where the row laid it out";
}

} // namespace message_body_part_registry
} // namespace
} // namespace corvelle::testing
