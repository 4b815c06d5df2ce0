// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_list_view.h"

#include "core/async/background_work.h"
#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/message_delegate.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace corvelle {

namespace {

/// How near the top (in pixels) scrolling asks for older messages, and how near the bottom
/// counts as being at the bottom.
constexpr int kLoadOlderWithin = 600;
constexpr int kBottomSlack = 8;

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
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setWordWrap(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    _delegate = new MessageDelegate(this);
    viewport()->installEventFilter(this);
    setItemDelegate(_delegate);
    _delegate->trackHover(this);
    connect(_delegate, &MessageDelegate::linkActivated, this, &MessageListView::linkActivated);
    // What the delegate keeps for a message goes with the message.
    connect(_model, &QAbstractItemModel::rowsAboutToBeRemoved, _delegate,
            [this](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row)
                    _delegate->forgetMessage(_model->rowAt(row).message.id);
            });
    setModel(_model);

    _jump = new QPushButton(this);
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
        if (isAtBottom() && _newBelow > 0) {
            _newBelow = 0;
            _updateJumpButton();
        }
        _loadOlderIfNearTop();
        _markVisibleViewed();
    });
}

MessageListView::~MessageListView() = default;

void MessageListView::_followModel()
{
    // Older messages come in above without moving what is on screen.
    connect(_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &, int first, int) {
        _stuckToBottom = isAtBottom();
        _anchorRow = -1;
        if (first != 0 || _model->rowCount() == 0)
            return;
        const QModelIndex top = indexAt(QPoint(1, 1));
        if (top.isValid()) {
            _anchorRow = top.row();
            _anchorOffset = visualRect(top).top();
        }
    });
    connect(_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (_anchorRow >= 0 && first == 0 && !_stuckToBottom) {
            // Once the view has laid out the new rows (and the rows whose date lines they
            // changed), the message that was at the top goes back to where it was.
            const MessageId anchor = _model->rowAt(_anchorRow + (last - first + 1)).message.id;
            const int offset = _anchorOffset;
            _restoreAnchor(anchor, offset);
            QTimer::singleShot(0, this, [this, anchor, offset] { _restoreAnchor(anchor, offset); });
        }
        _anchorRow = -1;
        if (_stuckToBottom && _loaded)
            scrollToNewest();
        QTimer::singleShot(0, this, [this] { _markVisibleViewed(); });
    });
    connect(_model, &ConversationModel::messageAppended, this, [this](int, bool incoming) {
        if (!incoming || _stuckToBottom) {
            scrollToNewest();
        } else {
            ++_newBelow;
            _updateJumpButton();
        }
    });
}

void MessageListView::open()
{
    window()->installEventFilter(this);
    if (_opened)
        return;
    _opened = true;
    backgroundWork::start(_loadInitial(), "opening a conversation");
}

QCoro::Task<> MessageListView::_loadInitial()
{
    QPointer<MessageListView> self(this);
    // A screenful and a margin: rows are at least a line high.
    const int wanted = std::max(ConversationModel::kPageSize / 2, viewport()->height() / 24 + 20);
    co_await _model->loadInitial(wanted);
    if (!self)
        co_return;
    _loaded = true;
    doItemsLayout();
    const int unread = _model->firstUnreadRow();
    if (unread >= 0) {
        scrollTo(_model->index(unread), QAbstractItemView::PositionAtTop);
        _stuckToBottom = isAtBottom();
    } else {
        scrollToNewest();
    }
    _markVisibleViewed();
    _loadOlderIfNearTop();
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

void MessageListView::_restoreAnchor(MessageId message, int offset)
{
    const int row = _model->rowOf(message);
    if (row < 0)
        return;
    doItemsLayout();
    scrollTo(_model->index(row), QAbstractItemView::PositionAtTop);
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() - offset);
}

void MessageListView::scrollToNewest()
{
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
    const QSize size = _jump->sizeHint();
    const QRect area = viewport()->geometry();
    _jump->setGeometry(area.right() - size.width() - 16, area.bottom() - size.height() - 16, size.width(),
                       size.height());
}

void MessageListView::_updateJumpButton()
{
    _jump->setText(_newBelow > 0 ? QStringLiteral("↓ %1").arg(_newBelow) : QStringLiteral("↓"));
    _jump->setAccessibleDescription(_newBelow > 0 ? QStringLiteral("%1 new messages").arg(_newBelow) : QString());
    _jump->setVisible(_newBelow > 0);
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
        menu.addAction(QStringLiteral("Retry"), this, [this, id] { _model->retry(id); });
        menu.addAction(QStringLiteral("Delete"), this, [this, id] { _model->remove(id); });
    }
}

} // namespace corvelle
