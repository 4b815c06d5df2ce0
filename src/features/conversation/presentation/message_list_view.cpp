// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_list_view.h"

#include "core/async/background_work.h"
#include "core/ui/material_color.h"
#include "core/ui/overlay_scroll_bar.h"
#include "core/ui/theme.h"
#include "features/conversation/conversation_log.h"
#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/message_delegate.h"
#include "features/conversation/presentation/message_style.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace corvelle {

namespace {

/// How near the top (in pixels) scrolling asks for older messages (and near the bottom, for
/// newer ones), and how near the bottom counts as being at the bottom.
constexpr int kLoadOlderWithin = 600;
constexpr int kBottomSlack = 8;

/// The round button that goes to the newest message: an arrow, and under it the count of the
/// messages that came below, when any did. Its text says the same for tests and readers.
class JumpButton : public QPushButton {
public:
    explicit JumpButton(QWidget *parent)
        : QPushButton(parent)
    {
        setFlat(true);
    }

    QSize sizeHint() const override
    {
        const int diameter = messageMetrics().jumpButton;
        return {diameter, diameter};
    }

    void setCount(int count)
    {
        _count = count;
        setText(count > 0 ? QStringLiteral("↓ %1").arg(count) : QStringLiteral("↓"));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &scheme = ColorScheme::appScheme();
        const MessageMetrics &f = messageMetrics();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(toQColor(scheme.outlineVariant), 1));
        painter.setBrush(
            toQColor(isDown() || underMouse() ? scheme.surfaceContainerHighest : scheme.surfaceContainerHigh));
        painter.drawEllipse(circle);
        painter.setPen(toQColor(scheme.primary));
        const QString count = _count > 99 ? QStringLiteral("99+") : QString::number(_count);
        if (_count <= 0) {
            painter.setFont(f.name);
            painter.drawText(circle, Qt::AlignCenter, QStringLiteral("↓"));
            return;
        }
        QRectF top = circle;
        top.setBottom(circle.center().y() + f.timeLine / 4.0);
        QRectF bottom = circle;
        bottom.setTop(top.bottom() - f.timeLine / 2.0);
        painter.setFont(f.time);
        painter.drawText(top, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("↓"));
        painter.drawText(bottom.adjusted(0, 0, 0, -circle.height() / 6), Qt::AlignHCenter | Qt::AlignVCenter, count);
    }

private:
    int _count = 0;
};

} // namespace

MessageListView::MessageListView(ConversationModel *model, QWidget *parent)
    : QListView(parent)
    , _model(model)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar keeps its place, so the rows' width does not change when a chat's first
    // messages come to fill more than a screen: the delegate lays a row out once per width, and
    // a bar that appeared would have every row laid out again at the narrower width.
    useOverlayScrollBars(this);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setWordWrap(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    _delegate = new MessageDelegate(this);
    viewport()->installEventFilter(this);
    setItemDelegate(_delegate);
    _delegate->trackHover(this);
    connect(_delegate, &MessageDelegate::linkActivated, this, &MessageListView::linkActivated);
    setModel(_model);

    _jump = new JumpButton(this);
    _jump->setAccessibleName(QStringLiteral("Go to the newest message"));
    _jump->setCursor(Qt::PointingHandCursor);
    _jump->hide();
    connect(_jump, &QPushButton::clicked, this, [this] {
        scrollToNewest();
        setFocus();
    });
    connect(this, &QWidget::customContextMenuRequested, this, &MessageListView::_showMenu);
    _followModel();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // The view's own moves back into place are followed up once it is there.
        if (_placing)
            return;
        _noteAnchor();
        if (isAtBottom() && _newBelow > 0 && _model->reachedEnd()) {
            _newBelow = 0;
            _updateJumpButton();
        }
        _loadOlderIfNearTop();
        _loadNewerIfNearBottom();
        _markVisibleViewed();
    });
}

MessageListView::~MessageListView() = default;

void MessageListView::_followModel()
{
    // What the delegate keeps for a message goes with the message; a place kept at a message
    // that goes moves to its neighbour.
    connect(_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
        for (int row = first; row <= last; ++row)
            _delegate->forgetMessage(_model->rowAt(row).message.id);
        const int anchor = _model->rowOf(_anchorMessage);
        if (anchor >= first && anchor <= last) {
            const int neighbour = last + 1 < _model->rowCount() ? last + 1 : first - 1;
            _anchorMessage = neighbour >= 0 ? _model->rowAt(neighbour).message.id : 0;
        }
    });
    connect(_model, &QAbstractItemModel::modelReset, this, [this] { _anchorMessage = 0; });
    connect(_model, &ConversationModel::messageAppended, this, [this](int, bool incoming) {
        if (!incoming || _stuckToBottom) {
            scrollToNewest();
        } else {
            ++_newBelow;
            _updateJumpButton();
        }
    });
    connect(_model, &ConversationModel::olderLoaded, this, [this] { _updateJumpButton(); });
    connect(_model, &ConversationModel::newerLoaded, this, [this] { _updateJumpButton(); });
}

void MessageListView::open(std::optional<MessageId> at)
{
    window()->installEventFilter(this);
    if (_opened)
        return;
    _opened = true;
    backgroundWork::start(_loadInitial(at), "opening a conversation");
}

QCoro::Task<> MessageListView::_loadInitial(std::optional<MessageId> at)
{
    QPointer<MessageListView> self(this);
    // A screenful and a margin: rows are at least a line high.
    const int wanted = std::max(ConversationModel::kPageSize / 2, viewport()->height() / 24 + 20);
    if (at)
        co_await _model->loadAround(*at, wanted);
    else
        co_await _model->loadInitial(wanted);
    if (!self)
        co_return;
    _loaded = true;
    _placeInitially(at);
}

void MessageListView::_placeInitially(std::optional<MessageId> at)
{
    doItemsLayout();
    const int target = at ? _model->rowOf(*at) : -1;
    const int unread = _model->firstUnreadRow();
    QScrollBar *bar = verticalScrollBar();
    _placing = true;
    if (target >= 0)
        scrollTo(_model->index(target), QAbstractItemView::PositionAtCenter);
    else if (unread >= 0)
        scrollTo(_model->index(unread), QAbstractItemView::PositionAtTop);
    else
        bar->setValue(bar->maximum());
    _placing = false;
    qCDebug(lcConversation, "Opened chat %lld at %s", static_cast<long long>(_model->chatId()),
            target >= 0       ? "the message asked for"
                : unread >= 0 ? "the first unread message"
                              : "the newest message");
    _noteAnchor();
    if (target >= 0)
        _highlight(*at);
    _updateJumpButton();
    _afterMove();
}

void MessageListView::_noteAnchor()
{
    if (!_loaded)
        return;
    _stuckToBottom = isAtBottom() && _model->reachedEnd();
    const int height = viewport()->height();
    const QModelIndex bottom = indexAt(QPoint(1, height - 1));
    if (!bottom.isValid())
        return;
    _anchorMessage = _model->rowAt(bottom.row()).message.id;
    _anchorFromBottom = height - (visualRect(bottom).bottom() + 1);
}

void MessageListView::_keepAnchor()
{
    QScrollBar *bar = verticalScrollBar();
    if (_stuckToBottom) {
        bar->setValue(bar->maximum());
        return;
    }
    const int row = _model->rowOf(_anchorMessage);
    if (row < 0)
        return;
    const QRect rect = visualRect(_model->index(row));
    const int wanted = viewport()->height() - _anchorFromBottom;
    bar->setValue(bar->value() + rect.bottom() + 1 - wanted);
}

void MessageListView::_fitShortHistory()
{
    const int content = _model->rowCount() > 0 ? contentsSize().height() : 0;
    const int gap = std::max(0, viewport()->height() + _topGap - content);
    if (gap == _topGap)
        return;
    _topGap = gap;
    setViewportMargins(0, gap, 0, 0);
}

void MessageListView::updateGeometries()
{
    // Nested in a placing of its own, or while the view is still being made.
    if (_placing || !_jump) {
        QListView::updateGeometries();
        return;
    }
    _placing = true;
    QListView::updateGeometries();
    _fitShortHistory();
    _keepAnchor();
    _placing = false;
    _placeJumpButton();
    // What the new place shows is reported, and what lies near it asked for, once it settles.
    if (_loaded && !_afterMovePending) {
        _afterMovePending = true;
        QTimer::singleShot(0, this, [this] {
            _afterMovePending = false;
            _afterMove();
        });
    }
}

void MessageListView::_afterMove()
{
    _loadOlderIfNearTop();
    _loadNewerIfNearBottom();
    _markVisibleViewed();
}

void MessageListView::_highlight(MessageId message)
{
    _delegate->setHighlightedMessage(message);
    viewport()->update();
    QTimer::singleShot(kHighlightMilliseconds, this, [this, message] {
        if (_delegate->highlightedMessage() != message)
            return;
        _delegate->setHighlightedMessage(0);
        viewport()->update();
    });
}

bool MessageListView::eventFilter(QObject *watched, QEvent *event)
{
    // Messages count as read only once the window is active again.
    if (event->type() == QEvent::WindowActivate && watched == window())
        QTimer::singleShot(0, this, [this] { _markVisibleViewed(); });
    if (watched == viewport() && _selectionEvent(event))
        return true;
    return QListView::eventFilter(watched, event);
}

void MessageListView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        _copyCurrent();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void MessageListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    _placeJumpButton();
}

bool MessageListView::isAtBottom() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - kBottomSlack;
}

void MessageListView::scrollToNewest()
{
    // From a stretch of the history, the newest messages are loaded in its place.
    if (!_model->reachedEnd())
        backgroundWork::start(_model->reloadNewest(ConversationModel::kPageSize), "loading the newest messages");
    scrollToBottom();
    _stuckToBottom = true;
    _newBelow = 0;
    _updateJumpButton();
}

void MessageListView::goToNewest()
{
    scrollToNewest();
    if (_model->rowCount() > 0)
        setCurrentIndex(_model->index(_model->rowCount() - 1));
}

void MessageListView::goToOldest()
{
    if (_model->rowCount() > 0)
        setCurrentIndex(_model->index(0));
    scrollToTop();
}

void MessageListView::scrollByPage(int pages)
{
    for (int page = 0; page < std::abs(pages); ++page)
        verticalScrollBar()->triggerAction(pages > 0 ? QScrollBar::SliderPageStepAdd : QScrollBar::SliderPageStepSub);
}

void MessageListView::navigate(QKeyEvent *event)
{
    if (!currentIndex().isValid() && _model->rowCount() > 0)
        setCurrentIndex(_model->index(_model->rowCount() - 1));
    setFocus();
    QKeyEvent forwarded(event->type(), event->key(), event->modifiers());
    QApplication::sendEvent(this, &forwarded);
}

void MessageListView::_placeJumpButton()
{
    // In the strip at the right that the bubbles keep clear (MessageMetrics::trailingInset).
    const MessageMetrics &f = messageMetrics();
    const QRect area = viewport()->geometry();
    _jump->setGeometry(area.right() + 1 - f.jumpMargin - f.jumpButton, area.bottom() + 1 - f.jumpMargin - f.jumpButton,
                       f.jumpButton, f.jumpButton);
}

void MessageListView::_updateJumpButton()
{
    static_cast<JumpButton *>(_jump)->setCount(_newBelow);
    _jump->setAccessibleDescription(_newBelow > 0 ? QStringLiteral("%1 new messages").arg(_newBelow) : QString());
    _jump->setVisible(_newBelow > 0 || (_loaded && !_model->reachedEnd()));
    _placeJumpButton();
    _jump->raise();
}

void MessageListView::_loadOlderIfNearTop()
{
    if (!_loaded || _model->isLoading() || _model->reachedStart())
        return;
    if (verticalScrollBar()->value() > kLoadOlderWithin)
        return;
    backgroundWork::start(_model->loadOlder(ConversationModel::kPageSize), "loading older messages");
}

void MessageListView::_loadNewerIfNearBottom()
{
    if (!_loaded || _model->isLoading() || _model->reachedEnd())
        return;
    const QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() - bar->value() > kLoadOlderWithin)
        return;
    backgroundWork::start(_model->loadNewer(ConversationModel::kPageSize), "loading newer messages");
}

void MessageListView::_markVisibleViewed()
{
    if (!_loaded || !isVisible() || !window()->isActiveWindow())
        return;
    std::vector<int> rows;
    const int height = viewport()->height();
    const QModelIndex top = indexAt(QPoint(1, 1));
    for (int row = top.isValid() ? top.row() : 0; row < _model->rowCount(); ++row) {
        const QRect rect = visualRect(_model->index(row));
        if (rect.top() >= height)
            break;
        if (rect.bottom() >= 0)
            rows.push_back(row);
    }
    _model->markViewed(rows);
}

bool MessageListView::_selectionEvent(QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonRelease) {
        _drag.dragging = false;
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton)
            _startSelection(mouse->position());
        return false;
    }
    if (!_drag.dragging || !(mouse->buttons() & Qt::LeftButton))
        return false;
    const int row = _model->rowOf(_drag.message);
    if (row < 0)
        return false;
    const QModelIndex index = _model->index(row);
    _drag.end = _delegate->textPositionAt(visualRect(index), index, mouse->position());
    const int start = std::min(_drag.anchor, _drag.end);
    _delegate->setTextSelection(_drag.message, {start, std::abs(_drag.end - _drag.anchor)});
    viewport()->update();
    return true;
}

void MessageListView::_startSelection(const QPointF &point)
{
    // A new press drops the old selection; links and spoilers keep their clicks.
    if (_drag.message != 0) {
        _delegate->setTextSelection(_drag.message, {});
        viewport()->update();
    }
    _drag.message = 0;
    const QModelIndex index = indexAt(point.toPoint());
    if (!index.isValid())
        return;
    const QRect rect = visualRect(index);
    const int position = _delegate->textPositionAt(rect, index, point);
    if (position < 0 || _delegate->hitTest(rect, index, point).kind != MessageDelegate::Hit::Kind::None)
        return;
    _drag.message = _model->rowAt(index.row()).message.id;
    _drag.anchor = _drag.end = position;
    _drag.dragging = true;
}

QString MessageListView::selectedText() const
{
    const int row = _model->rowOf(_drag.message);
    if (row < 0 || _drag.anchor < 0 || _drag.end < 0 || _drag.anchor == _drag.end)
        return {};
    const QString text = QString::fromStdString(_model->rowAt(row).message.content.text);
    const int start = std::clamp(std::min(_drag.anchor, _drag.end), 0, int(text.size()));
    const int end = std::clamp(std::max(_drag.anchor, _drag.end), 0, int(text.size()));
    return text.mid(start, end - start);
}

void MessageListView::_copyCurrent()
{
    // A selection dragged across a message copies that; otherwise the current message's text.
    if (const QString selected = selectedText(); !selected.isEmpty()) {
        QGuiApplication::clipboard()->setText(selected);
        return;
    }
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const MessageRow &row = _model->rowAt(current.row());
    const QString text = row.isService ? row.serviceText : QString::fromStdString(row.message.content.text);
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void MessageListView::_showMenu(const QPoint &at)
{
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    QMenu menu(this);
    _addMessageActions(menu, _model->rowAt(index.row()));
    menu.exec(viewport()->mapToGlobal(at));
}

void MessageListView::_addMessageActions(QMenu &menu, const MessageRow &row)
{
    const MessageId id = row.message.id;
    menu.addAction(QStringLiteral("Copy text"), this, [this] { _copyCurrent(); });
    if (row.message.sendingState.kind == SendingState::Kind::Failed) {
        // Retry only where a resend can succeed; before TDLib's wait is over it says when it can.
        if (const std::optional<int> wait = _model->retryWait(id); wait && *wait > 0) {
            QAction *later = menu.addAction(QStringLiteral("Retry: can be sent again in %1 s").arg(*wait));
            later->setEnabled(false);
        } else if (wait) {
            menu.addAction(QStringLiteral("Retry"), this, [this, id] { _model->retry(id); });
        }
        menu.addAction(QStringLiteral("Delete"), this, [this, id] { _model->remove(id); });
    }
}

} // namespace corvelle
