// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/formatted_text.h"
#include "features/conversation/presentation/message_row.h"

#include <QCache>
#include <QColor>
#include <QHash>
#include <QRectF>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUrl>

#include <memory>
#include <optional>

class QAbstractItemView;

namespace corvelle {

/// Paints one message of a conversation (a MessageRow, from the model's MessageRowRole) as a
/// messenger shows it: a bubble at the right for the user's own messages and at the left for
/// others', in the scheme's container colours; in groups the sender's name above the text, in a
/// colour of its own, and the sender's photo or initials beside the bubble. Inside the bubble,
/// from the top: "Forwarded from …", the quote of a replied message, the content's box (a photo's
/// or a video's blurred stand-in with its size), the formatted text, and the time with "edited"
/// and the delivery mark at the bottom right. Above the bubble, when the row has them, a new
/// day's date and the "Unread messages" bar; a service message is a centred line.
///
/// Heights are laid out once per row revision and width and kept by message id, so scrolling
/// does not lay text out again; the laid-out text itself is kept only for the rows painted
/// last, so a long history costs a few numbers per message. What is kept is found by the message's
/// id, so no two rows of a model may share one; forgetMessage() drops an id that goes away.
class MessageDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MessageDelegate(QObject *parent = nullptr);
    ~MessageDelegate() override;

    /// Where the parts of a row lie in `rowRect`, as paint() puts them. A part that the row does
    /// not show has an empty rect.
    struct Geometry {
        QRectF dateLine;   ///< the day's pill, centred
        QRectF unreadLine; ///< the "Unread messages" bar, across the row
        QRectF service;    ///< a service message's pill, centred
        QRectF bubble;
        QRectF avatar; ///< beside the bubble's bottom, at the left
        QRectF senderName;
        QRectF forwarded;
        QRectF reply;       ///< the quote block, its bar at the left
        QRectF media;       ///< a photo's or a video's stand-in
        QRectF contentBox;  ///< the box of another content kind
        QRectF text;        ///< the formatted text
        QRectF footer;      ///< the time, "edited" and the mark
        QRectF mark;        ///< the delivery mark, at the footer's right
        QString footerText; ///< "14:02" or "edited 14:02"
    };
    Geometry geometry(const QRect &rowRect, const QModelIndex &index) const;

    /// What lies under a point of a row painted in `rowRect`.
    struct Hit {
        enum class Kind : std::uint8_t { None, Link, Spoiler };
        Kind kind = Kind::None;
        /// The link, when kind is Link.
        TextLink link;
        /// The character under the point, in the text; -1 off the text.
        int position = -1;
    };
    /// A hidden spoiler takes the point before a link under it.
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

    /// The colour of a sender's name: a hue that the sender's id picks from a fixed set, so that a
    /// sender keeps their colour, darkened where needed to a contrast of 4.5:1 on `bubble`.
    static QColor senderNameColor(qint64 senderId, const QColor &bubble);

    /// The colours of a sender's initials: a fill that the id picks (the hue of the name), and
    /// white letters on it.
    struct InitialsColors {
        QColor fill;
        QColor ink;
    };
    static InitialsColors initialsColors(qint64 senderId);

    /// Drops what is kept for a message: its height, its layout, its revealed spoilers and its
    /// selection. For a message deleted, or one whose temporary id TDLib has replaced.
    void forgetMessage(MessageId messageId);

    /// How many times a row has been laid out: for tests and benchmarks that check that heights
    /// and layouts are kept.
    int layoutCount() const { return _layoutCount; }
    /// The number of rows whose laid-out text is kept.
    int keptLayouts() const;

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
    struct RowLayout;
    /// The row laid out at `width`, kept for the rows used last.
    const RowLayout &layoutOf(const MessageRow &row, int width) const;
    Hit hitTestLayout(const RowLayout &layout, const MessageRow &row, const QPointF &point) const;
    void dropStaleCaches() const;

    struct KeptHeight {
        std::uint32_t revision = 0;
        int width = 0;
        int height = 0;
    };
    mutable QHash<MessageId, KeptHeight> _heights;
    mutable QCache<MessageId, RowLayout> _layouts;
    mutable int _layoutCount = 0;
    mutable qreal _scale = 0;
    QSet<MessageId> _revealed;
    MessageId _selectedMessage = 0;
    TextRange _selection;
    /// What a press landed on, for the release to complete.
    struct Press {
        MessageId messageId = 0;
        Hit::Kind kind = Hit::Kind::None;
        TextRange range;
    } _press;
};

} // namespace corvelle
