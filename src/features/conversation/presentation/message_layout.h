// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/message_body_part.h"
#include "features/conversation/presentation/message_body_part_registry.h"
#include "features/conversation/presentation/message_geometry.h"
#include "features/conversation/presentation/message_row.h"

#include <QCache>
#include <QHash>
#include <QRect>

#include <optional>

namespace corvelle {

/// A message's row laid out at one width, its rects relative to the row's top left.
struct MessageRowLayout {
    std::uint32_t revision = 0;
    int width = 0;
    int height = 0;
    MessageGeometry parts;
    /// The texts as they fit their lines: elided where too long.
    QString shownName;
    QString shownForward;
    QString shownReplySender;
    QString shownReplyLine;
    /// The part that laid the body out, which paints it and says what lies under a point of it;
    /// null for a service message.
    const MessageBodyPart *bodyPart = nullptr;
    MessageBodyLayout body;
};

/// How the words under a failed message's bubble are laid out and painted: wrapped at words.
inline constexpr int kFailureTextFlags = Qt::TextWordWrap;

/// Lays out the rows of a conversation as a messenger shows them: a bubble at the right for the
/// user's own messages and at the left for others', in groups the sender's name above the text
/// and their avatar beside the bubble. Inside the bubble, from the top: "Forwarded from …", the
/// quote of a replied message, the body (laid out by the part that the registry picks for the
/// content's kind: text, a photo's stand-in, a summary line, …) and the time with "edited" and
/// the delivery mark at the bottom right; under a failed message's bubble, why it was not sent.
/// Above the bubble, when the row has them, a new day's date and the "Unread messages" bar; a
/// service message is a centred line.
///
/// Heights are laid out once per row revision and width and kept by message id, so scrolling
/// does not lay text out again; the laid-out rows themselves are kept only for the rows used
/// last, so a long history costs a few numbers per message. What is kept is found by the
/// message's id, so no two rows may share one; forget() drops an id that goes away.
class MessageLayout {
public:
    explicit MessageLayout(const MessageBodyPartRegistry &parts = MessageBodyPartRegistry::standard());
    ~MessageLayout();

    /// The row laid out at `width`, kept for the rows used last.
    const MessageRowLayout &layoutOf(const MessageRow &row, int width) const;
    /// The row's height at `width`, kept for every row.
    int heightOf(const MessageRow &row, int width) const;

    /// Where the parts of the row lie when it is painted in `rowRect`.
    MessageGeometry geometry(const MessageRow &row, const QRect &rowRect) const;
    /// What lies under a point of the row painted in `rowRect`. A hidden spoiler takes the point
    /// before a link under it.
    MessageHit hitTest(const MessageRow &row, const QRect &rowRect, const QPointF &point, bool spoilersRevealed) const;
    /// The middle of the character at `position` of the row's text, as painted in `rowRect`;
    /// none when the row shows no such character.
    std::optional<QPointF> characterCenter(const MessageRow &row, const QRect &rowRect, int position) const;
    /// The place in the row's text nearest to `point`, between two characters, for selecting text
    /// by dragging: 0 above the text, its length below it; -1 when the row has no text.
    int textPositionAt(const MessageRow &row, const QRect &rowRect, const QPointF &point) const;

    /// Drops what is kept for a message: for one deleted, or one whose temporary id TDLib has
    /// replaced.
    void forget(MessageId messageId);

    /// How many times a row has been laid out: for tests and benchmarks that check that heights
    /// and layouts are kept.
    int layoutCount() const { return _layoutCount; }
    /// The number of rows whose layout is kept.
    int keptLayouts() const;

private:
    void _dropStaleCaches() const;

    const MessageBodyPartRegistry &_parts;
    struct KeptHeight {
        std::uint32_t revision = 0;
        int width = 0;
        int height = 0;
    };
    mutable QHash<MessageId, KeptHeight> _heights;
    mutable QCache<MessageId, MessageRowLayout> _layouts;
    mutable int _layoutCount = 0;
    mutable qreal _scale = 0;
};

} // namespace corvelle
