// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/conversation_screen.h"

#include "core/async/background_work.h"
#include "core/error/errors.h"
#include "core/ui/accessibility.h"
#include "core/ui/app_bar.h"
#include "core/ui/icon_button.h"
#include "core/ui/material_color.h"
#include "core/ui/theme.h"
#include "features/conversation/conversation_log.h"
#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/message_delegate.h"
#include "features/telegram/application/background_request.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace corvelle {

namespace {

/// How near the top (in pixels) scrolling asks for older messages, and how near the bottom
/// counts as being at the bottom.
constexpr int kLoadOlderWithin = 600;
constexpr int kBottomSlack = 8;
/// The most lines the field grows to before it scrolls.
constexpr int kComposerMaxLines = 6;

} // namespace

ComposerField::ComposerField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setAccessibleName(QStringLiteral("Message"));
    setPlaceholderText(QStringLiteral("Message"));
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The field's height follows its text; past its most lines, it scrolls.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        setVerticalScrollBarPolicy(document()->size().height() > kComposerMaxLines ? Qt::ScrollBarAsNeeded
                                                                                   : Qt::ScrollBarAlwaysOff);
        updateGeometry();
    });
}

QSize ComposerField::sizeHint() const
{
    const int lines = std::clamp(int(document()->size().height()), 1, kComposerMaxLines);
    const int height = lines * fontMetrics().lineSpacing() + int(std::ceil(document()->documentMargin() * 2))
        + contentsMargins().top() + contentsMargins().bottom() + 2;
    return {QPlainTextEdit::sizeHint().width(), height};
}

QSize ComposerField::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 8, sizeHint().height()};
}

void ComposerField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        Q_EMIT submitted();
        event->accept();
        return;
    }
    if (enter) {
        // Shift+Enter: a new line, never the paragraph separator QPlainTextEdit would insert.
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    const bool upDown = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (page || (upDown && document()->isEmpty() && event->modifiers() == Qt::NoModifier)) {
        Q_EMIT navigationKey(event);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

ConversationScreen::ConversationScreen(std::shared_ptr<TelegramService> service, ChatId chatId, QWidget *parent)
    : QWidget(parent)
    , _service(std::move(service))
    , _chatId(chatId)
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    setArrangingOnly(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const TelegramChatInfo *chat = _service->session()->state().chat(chatId);
    const QString title = chat ? QString::fromStdString(chat->title) : QString();
    _bar = new AppBar(title);
    _back = _bar->setNavigationIcon(IconGlyph::Back, QStringLiteral("Back"));
    connect(_back, &QAbstractButton::clicked, this, &ConversationScreen::closeRequested);
    layout->addWidget(_bar);

    _view = new QListView;
    _view->setAccessibleName(title.isEmpty() ? QStringLiteral("Messages") : QStringLiteral("Messages with ") + title);
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setFocusPolicy(Qt::StrongFocus);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar keeps its place, so the rows' width does not change when a chat's first
    // messages come to fill more than a screen: the delegate lays a row out once per width, and
    // a bar that appeared would have every row laid out again at the narrower width.
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _view->setResizeMode(QListView::Adjust);
    _view->setUniformItemSizes(false);
    _view->setWordWrap(true);
    _view->setContextMenuPolicy(Qt::CustomContextMenu);
    _view->installEventFilter(this);
    _model = new ConversationModel(_service, chatId, this);
    auto *delegate = new MessageDelegate(_view);
    _delegate = delegate;
    _view->viewport()->installEventFilter(this);
    _view->setItemDelegate(delegate);
    delegate->trackHover(_view);
    connect(delegate, &MessageDelegate::linkActivated, this, &ConversationScreen::linkActivated);
    // What the delegate keeps for a message goes with the message.
    connect(_model, &QAbstractItemModel::rowsAboutToBeRemoved, delegate,
            [this, delegate](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row)
                    delegate->forgetMessage(_model->rowAt(row).message.id);
            });
    _view->setModel(_model);
    layout->addWidget(_view, 1);

    _jump = new QPushButton(_view);
    _jump->setAccessibleName(QStringLiteral("Go to the newest message"));
    _jump->setCursor(Qt::PointingHandCursor);
    _jump->hide();
    connect(_jump, &QPushButton::clicked, this, [this] {
        _scrollToBottom();
        _view->setFocus();
    });

    _problem = new QLabel;
    _problem->setWordWrap(true);
    _problem->setTextFormat(Qt::PlainText);
    _problem->setContentsMargins(16, 4, 16, 4);
    QPalette problemPalette = _problem->palette();
    problemPalette.setColor(QPalette::WindowText, toQColor(scheme.error));
    _problem->setPalette(problemPalette);
    setAlert(_problem);
    _problem->hide();
    layout->addWidget(_problem);

    // A line of no height that screen readers hear whenever a message comes in.
    _announcement = new QLabel;
    _announcement->setTextFormat(Qt::PlainText);
    _announcement->setFixedHeight(0);
    setAlert(_announcement);
    layout->addWidget(_announcement);

    auto *composerRow = new QWidget;
    setArrangingOnly(composerRow);
    auto *composerLayout = new QHBoxLayout(composerRow);
    composerLayout->setContentsMargins(12, 8, 8, 8);
    composerLayout->setSpacing(8);
    _composer = new ComposerField;
    _composer->setPlainText(_model->draft());
    _composer->moveCursor(QTextCursor::End);
    _sendButton = new IconButton(IconGlyph::Send, QStringLiteral("Send"));
    composerLayout->addWidget(_composer, 1, Qt::AlignVCenter);
    composerLayout->addWidget(_sendButton, 0, Qt::AlignBottom);
    layout->addWidget(composerRow);
    setFocusProxy(_composer);

    connect(_composer, &ComposerField::submitted, this, &ConversationScreen::sendComposed);
    connect(_sendButton, &QAbstractButton::clicked, this, &ConversationScreen::sendComposed);
    connect(_composer, &ComposerField::navigationKey, this, [this](QKeyEvent *event) {
        if (!_view->currentIndex().isValid() && _model->rowCount() > 0)
            _view->setCurrentIndex(_model->index(_model->rowCount() - 1));
        _view->setFocus();
        QKeyEvent forwarded(event->type(), event->key(), event->modifiers());
        QApplication::sendEvent(_view, &forwarded);
    });
    connect(_composer, &QPlainTextEdit::textChanged, this, [this] {
        if (!_problem->isHidden() && !_sending)
            _problem->hide();
    });

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ConversationScreen::closeRequested);
    auto *newest =
        new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(newest, &QShortcut::activated, this, [this] {
        _scrollToBottom();
        if (_model->rowCount() > 0)
            _view->setCurrentIndex(_model->index(_model->rowCount() - 1));
    });
    connect(_view, &QWidget::customContextMenuRequested, this, &ConversationScreen::_showMenu);

    // Older messages come in above without moving what is on screen.
    connect(_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &, int first, int) {
        _stuckToBottom = isAtBottom();
        _anchorRow = -1;
        if (first != 0 || _model->rowCount() == 0)
            return;
        const QModelIndex top = _view->indexAt(QPoint(1, 1));
        if (top.isValid()) {
            _anchorRow = top.row();
            _anchorOffset = _view->visualRect(top).top();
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
            _scrollToBottom();
        QTimer::singleShot(0, this, [this] { _markVisibleViewed(); });
    });
    connect(_model, &ConversationModel::messageAppended, this, [this](int row, bool incoming) {
        if (!incoming || _stuckToBottom) {
            _scrollToBottom();
        } else {
            ++_newBelow;
            _updateJumpButton();
        }
        if (incoming && (_view->hasFocus() || _composer->hasFocus())) {
            const QString said = _model->data(_model->index(row), Qt::AccessibleTextRole).toString();
            _announcement->setText(said);
            _announcement->setAccessibleName(said);
            announceAlert(_announcement);
        }
    });
    connect(_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (isAtBottom() && _newBelow > 0) {
            _newBelow = 0;
            _updateJumpButton();
        }
        _loadOlderIfNearTop();
        _markVisibleViewed();
    });
}

ConversationScreen::~ConversationScreen()
{
    *_alive = false;
    leave();
}

void ConversationScreen::setBackButtonVisible(bool visible)
{
    _back->setVisible(visible);
}

void ConversationScreen::leave()
{
    if (_left)
        return;
    _left = true;
    _model->saveDraft(_composer->toPlainText());
    _setOpen(false);
}

void ConversationScreen::_setOpen(bool open)
{
    if (open == _chatOpen)
        return;
    _chatOpen = open;
    qCDebug(lcConversation, "%s chat %lld", open ? "Opened" : "Closed", static_cast<long long>(_chatId));
    if (open)
        sendInBackground(_service, telegram_request::OpenChat{_chatId}, "Opening a chat");
    else
        sendInBackground(_service, telegram_request::CloseChat{_chatId}, "Closing a chat");
}

void ConversationScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_left)
        return;
    window()->installEventFilter(this);
    _setOpen(true);
    if (!_opened) {
        _opened = true;
        backgroundWork::start(_open(), "opening a conversation");
    }
    _composer->setFocus();
}

void ConversationScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!isVisible())
        _setOpen(false);
}

void ConversationScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeJumpButton();
}

bool ConversationScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Messages count as read only once the window is active again.
    if (event->type() == QEvent::WindowActivate && watched == window())
        QTimer::singleShot(0, this, [this] { _markVisibleViewed(); });
    if (watched == _view->viewport() && _selectionEvent(event))
        return true;
    if (watched == _view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            _copyCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> ConversationScreen::_open()
{
    std::shared_ptr<bool> alive = _alive;
    // A screenful and a margin: rows are at least a line high.
    const int wanted = std::max(ConversationModel::pageSize / 2, _view->viewport()->height() / 24 + 20);
    co_await _model->loadInitial(wanted);
    if (!*alive)
        co_return;
    _loaded = true;
    _view->doItemsLayout();
    const int unread = _model->firstUnreadRow();
    if (unread >= 0) {
        _view->scrollTo(_model->index(unread), QAbstractItemView::PositionAtTop);
        _stuckToBottom = isAtBottom();
    } else {
        _scrollToBottom();
    }
    _markVisibleViewed();
    _loadOlderIfNearTop();
}

bool ConversationScreen::isAtBottom() const
{
    const QScrollBar *bar = _view->verticalScrollBar();
    return bar->value() >= bar->maximum() - kBottomSlack;
}

void ConversationScreen::_restoreAnchor(MessageId message, int offset)
{
    const int row = _model->rowOf(message);
    if (row < 0)
        return;
    _view->doItemsLayout();
    _view->scrollTo(_model->index(row), QAbstractItemView::PositionAtTop);
    QScrollBar *bar = _view->verticalScrollBar();
    bar->setValue(bar->value() - offset);
}

void ConversationScreen::_scrollToBottom()
{
    _view->scrollToBottom();
    _stuckToBottom = true;
    _newBelow = 0;
    _updateJumpButton();
}

void ConversationScreen::_placeJumpButton()
{
    const QSize size = _jump->sizeHint();
    const QRect area = _view->viewport()->geometry();
    _jump->setGeometry(area.right() - size.width() - 16, area.bottom() - size.height() - 16, size.width(),
                       size.height());
}

void ConversationScreen::_updateJumpButton()
{
    _jump->setText(_newBelow > 0 ? QStringLiteral("↓ %1").arg(_newBelow) : QStringLiteral("↓"));
    _jump->setAccessibleDescription(_newBelow > 0 ? QStringLiteral("%1 new messages").arg(_newBelow) : QString());
    _jump->setVisible(_newBelow > 0);
    _placeJumpButton();
    _jump->raise();
}

void ConversationScreen::_loadOlderIfNearTop()
{
    if (!_loaded || _model->isLoading() || _model->reachedStart())
        return;
    if (_view->verticalScrollBar()->value() > kLoadOlderWithin)
        return;
    backgroundWork::start(_model->loadOlder(ConversationModel::pageSize), "loading older messages");
}

void ConversationScreen::_markVisibleViewed()
{
    if (!_loaded || !isVisible() || !window()->isActiveWindow())
        return;
    std::vector<int> rows;
    const int height = _view->viewport()->height();
    const QModelIndex top = _view->indexAt(QPoint(1, 1));
    for (int row = top.isValid() ? top.row() : 0; row < _model->rowCount(); ++row) {
        const QRect rect = _view->visualRect(_model->index(row));
        if (rect.top() >= height)
            break;
        if (rect.bottom() >= 0)
            rows.push_back(row);
    }
    _model->markViewed(rows);
}

void ConversationScreen::sendComposed()
{
    if (_sending)
        return;
    const QString text = _composer->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    backgroundWork::start(_send(text), "sending a message");
}

QCoro::Task<> ConversationScreen::_send(QString text)
{
    std::shared_ptr<bool> alive = _alive;
    _sending = true;
    const ConversationModel::SendOutcome outcome = co_await _model->send(text);
    if (!*alive)
        co_return;
    _sending = false;
    if (outcome.accepted) {
        // Only what was sent goes: text typed meanwhile stays.
        if (_composer->toPlainText() == text)
            _composer->clear();
        _problem->hide();
        _scrollToBottom();
    } else if (!outcome.problem.isEmpty()) {
        _problem->setText(outcome.problem);
        _problem->show();
        announceAlert(_problem);
    }
}

bool ConversationScreen::_selectionEvent(QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonRelease) {
        _dragging = false;
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A new press drops the old selection; links and spoilers keep their clicks.
        if (_selectionMessage != 0) {
            _delegate->setTextSelection(_selectionMessage, {});
            _view->viewport()->update();
        }
        _selectionMessage = 0;
        const QModelIndex index = _view->indexAt(mouse->position().toPoint());
        if (!index.isValid())
            return false;
        const QRect rect = _view->visualRect(index);
        const int position = _delegate->textPositionAt(rect, index, mouse->position());
        if (position < 0 || _delegate->hitTest(rect, index, mouse->position()).kind != MessageDelegate::Hit::Kind::None)
            return false;
        _selectionMessage = _model->rowAt(index.row()).message.id;
        _selectionAnchor = _selectionEnd = position;
        _dragging = true;
        return false;
    }
    if (!_dragging || !(mouse->buttons() & Qt::LeftButton))
        return false;
    const int row = _model->rowOf(_selectionMessage);
    if (row < 0)
        return false;
    const QModelIndex index = _model->index(row);
    _selectionEnd = _delegate->textPositionAt(_view->visualRect(index), index, mouse->position());
    const int start = std::min(_selectionAnchor, _selectionEnd);
    _delegate->setTextSelection(_selectionMessage, {start, std::abs(_selectionEnd - _selectionAnchor)});
    _view->viewport()->update();
    return true;
}

QString ConversationScreen::selectedText() const
{
    const int row = _model->rowOf(_selectionMessage);
    if (row < 0 || _selectionAnchor < 0 || _selectionEnd < 0 || _selectionAnchor == _selectionEnd)
        return {};
    const QString text = QString::fromStdString(_model->rowAt(row).message.content.text);
    const int start = std::clamp(std::min(_selectionAnchor, _selectionEnd), 0, int(text.size()));
    const int end = std::clamp(std::max(_selectionAnchor, _selectionEnd), 0, int(text.size()));
    return text.mid(start, end - start);
}

void ConversationScreen::_copyCurrent()
{
    // A selection dragged across a message copies that; otherwise the current message's text.
    if (const QString selected = selectedText(); !selected.isEmpty()) {
        QGuiApplication::clipboard()->setText(selected);
        return;
    }
    const QModelIndex current = _view->currentIndex();
    if (!current.isValid())
        return;
    const MessageRow &row = _model->rowAt(current.row());
    const QString text = row.isService ? row.serviceText : QString::fromStdString(row.message.content.text);
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void ConversationScreen::_showMenu(const QPoint &at)
{
    const QModelIndex index = _view->indexAt(at);
    if (!index.isValid())
        return;
    _view->setCurrentIndex(index);
    const MessageRow &row = _model->rowAt(index.row());
    const MessageId id = row.message.id;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy text"), this, [this] { _copyCurrent(); });
    if (row.message.sendingState.kind == SendingState::Kind::Failed) {
        menu.addAction(QStringLiteral("Retry"), this, [this, id] { _model->retry(id); });
        menu.addAction(QStringLiteral("Delete"), this, [this, id] { _model->remove(id); });
    }
    menu.exec(_view->viewport()->mapToGlobal(at));
}

} // namespace corvelle
