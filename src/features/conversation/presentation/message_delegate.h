// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/message_layout.h"
#include "features/conversation/presentation/message_row.h"

#include <QSet>
#include <QStyledItemDelegate>
#include <QUrl>

#include <optional>

class QAbstractItemView;

namespace corvelle {

/// Shows the rows of a conversation's model (a MessageRow each, from kMessageRowRole) in an item
/// view: sizes and paints them as its MessageLayout lays them out (message_painter.h paints), and
/// keeps what the reader does to a row: the spoilers revealed, the text selected, a click on a
/// link.
class MessageDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Geometry = MessageGeometry;
    using Hit = MessageHit;

    explicit MessageDelegate(QObject *parent = nullptr);
    ~MessageDelegate() override;

    /// Where the parts of a row lie in `rowRect`, as paint() puts them.
    Geometry geometry(const QRect &rowRect, const QModelIndex &index) const;
    /// What lies under a point of a row painted in `rowRect`. A hidden spoiler takes the point
    /// before a link under it.
    Hit hitTest(const QRect &rowRect, const QModelIndex &index, const QPointF &point) const;
    /// The middle of the character at `position` of the row's text, as painted in `rowRect`;
    /// none when the row shows no such character.
    std::optional<QPointF> characterCenter(const QRect &rowRect, const QModelIndex &index, int position) const;
    /// The place in the row's text nearest to `point`, between two characters, for selecting text
    /// by dragging: 0 above the text, its length below it; -1 when the row has no text.
    int textPositionAt(const QRect &rowRect, const QModelIndex &index, const QPointF &point) const;

    /// Paints `range` of a message's text as selected: one selection at a time, for the view that
    /// lets the reader select and copy text; an empty range selects nothing. The caller repaints.
    void setTextSelection(MessageId messageId, TextRange range);

    /// Whether the reader has revealed the spoilers of a message.
    bool spoilersRevealed(MessageId messageId) const;

    /// Paints the message's row marked (the one the conversation opened at); 0 marks none. The
    /// caller repaints.
    void setHighlightedMessage(MessageId messageId) { _highlighted = messageId; }
    MessageId highlightedMessage() const { return _highlighted; }

    /// Drops what is kept for a message: its height, its layout, its revealed spoilers and its
    /// selection. For a message deleted, or one whose temporary id TDLib has replaced.
    void forgetMessage(MessageId messageId);

    /// How many times a row has been laid out (see MessageLayout::layoutCount).
    int layoutCount() const { return _layout.layoutCount(); }
    /// The number of rows whose layout is kept.
    int keptLayouts() const { return _layout.keptLayouts(); }

    /// Sets the pointing hand over links and spoilers of `view`'s rows (turns on its viewport's
    /// mouse tracking). Item views give delegates no hover moves, so the delegate watches.
    void trackHover(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    /// A click on a link activates it; on a hidden spoiler, reveals the message's spoilers. A
    /// click is a press and a release on the same link (or the same message's spoilers); such
    /// presses are taken, so that they do not also select.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

Q_SIGNALS:
    /// A link to a page, an address or a number was clicked: a web page, a "mailto:" or a "tel:"
    /// address, for the desktop to open.
    void linkActivated(const QUrl &url);
    /// A link within Telegram was clicked: "@name", "#tag", "$TAG", "/command", or
    /// "tg://user?id=<id>".
    void internalLinkActivated(const QString &target);
    /// A click revealed the spoilers of a message; its row was repainted.
    void spoilersRevealedChanged(qint64 messageId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MessageLayout _layout;
    QSet<MessageId> _revealed;
    MessageId _selectedMessage = 0;
    MessageId _highlighted = 0;
    TextRange _selection;
    /// What a press landed on, for the release to complete.
    struct Press {
        MessageId messageId = 0;
        Hit::Kind kind = Hit::Kind::None;
        TextRange range;
    } _press;
};

} // namespace corvelle
