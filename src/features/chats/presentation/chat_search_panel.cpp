// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_search_panel.h"

#include "core/async/background_work.h"
#include "core/error/errors.h"
#include "core/ui/accessibility.h"
#include "core/ui/material_color.h"
#include "core/ui/message_panel.h"
#include "core/ui/theme.h"
#include "features/avatars/presentation/avatar_cache.h"
#include "features/chats/chats_log.h"
#include "features/chats/presentation/chat_list_view.h"
#include "features/chats/presentation/chat_search_model.h"
#include "features/chats/presentation/chat_tile_delegate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace corvelle {

namespace {

/// Chat rows as the chat list paints them, and the search's heading as a small label over the
/// chats it heads.
class ChatSearchDelegate : public ChatTileDelegate {
public:
    using ChatTileDelegate::ChatTileDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!index.data(ChatSearchModel::kHeadingRole).toBool()) {
            ChatTileDelegate::paint(painter, option, index);
            return;
        }
        const ColorScheme &scheme = ColorScheme::appScheme();
        painter->save();
        painter->fillRect(option.rect, toQColor(scheme.surfaceContainer));
        painter->setPen(toQColor(scheme.onSurfaceVariant));
        painter->setFont(typeStyle(TypeRole::LabelLarge));
        painter->drawText(option.rect.adjusted(textScaled(16), 0, -textScaled(16), 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
        if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
            painter->setPen(QPen(toQColor(scheme.secondary), 2));
            painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!index.data(ChatSearchModel::kHeadingRole).toBool())
            return ChatTileDelegate::sizeHint(option, index);
        return {option.rect.width(), typeLineHeight(TypeRole::LabelLarge) + textScaled(16)};
    }
};

} // namespace

ChatSearchPanel::ChatSearchPanel(std::shared_ptr<TelegramService> service, std::shared_ptr<AvatarCache> avatars,
                                 QWidget *parent)
    : QWidget(parent)
    , _service(std::move(service))
    , _avatars(std::move(avatars))
{
    // It only holds the results' view and their message: readers meet those directly.
    setArrangingOnly(this);
    _makeField();
    _makeResults();
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    _timer->setInterval(kSearchDelay);
    connect(_timer, &QTimer::timeout, this, [this] {
        const QString query = _model->query();
        if (query.isEmpty())
            return;
        // Each request is made before its wait, outside any co_await: a temporary that owns a
        // string, destroyed at the end of a co_await's full expression, is freed twice by the
        // compiler.
        const std::string text = query.toStdString();
        backgroundWork::start(
            _takeResults(_service->request(telegram_request::SearchChats{text, kSearchLimit}), query, false),
            "searching the chats");
        backgroundWork::start(
            _takeResults(_service->request(telegram_request::SearchChatsOnServer{text, kSearchLimit}), query, true),
            "searching the chats on the server");
    });
}

ChatSearchPanel::~ChatSearchPanel() = default;

void ChatSearchPanel::_makeField()
{
    _field = new QLineEdit;
    _field->setPlaceholderText(QString::fromLatin1(kPlaceholder));
    _field->setAccessibleName(QString::fromLatin1(kFieldName));
    _field->setClearButtonEnabled(true);
    _field->installEventFilter(this);
    // The panel's until the screen places it.
    _fieldRow = new QWidget(this);
    auto *rowLayout = new QVBoxLayout(_fieldRow);
    rowLayout->setContentsMargins(textScaled(16), textScaled(4), textScaled(16), textScaled(8));
    rowLayout->addWidget(_field);
    connect(_field, &QLineEdit::textEdited, this, &ChatSearchPanel::_edited);
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The clear button and clear() change the text without an edit.
        if (text.isEmpty() && _searching)
            _edited(text);
    });
    connect(_field, &QLineEdit::returnPressed, this, &ChatSearchPanel::_openFirstResult);
    // From anywhere in the window, for as long as the field is shown.
    auto *keys = new QShortcut(_fieldRow);
    keys->setKeys({QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_K)});
    keys->setContext(Qt::WindowShortcut);
    connect(keys, &QShortcut::activated, this, [this] {
        _field->setFocus(Qt::ShortcutFocusReason);
        _field->selectAll();
    });
}

void ChatSearchPanel::_makeResults()
{
    _stack = new QStackedLayout(this);
    _view = makeChatListView(QString::fromLatin1(kResultsName), this, [this](int row) {
        if (row >= 0 && row < _model->rowCount() && _model->chatIdAt(row) != 0)
            Q_EMIT chatActivated(_model->chatIdAt(row));
    });
    _view->setItemDelegate(new ChatSearchDelegate(_view));
    _view->installEventFilter(this);
    _model = new ChatSearchModel(_service->session(), _avatars, _view);
    _view->setModel(_model);
    openOnToggle(_view);
    _noResults = new MessagePanel(QString::fromLatin1(kNoResultsMessage));
    _stack->addWidget(_view);
    _stack->addWidget(_noResults);
    // Results that come in later keep the current row on its chat.
    auto currentChat = std::make_shared<ChatId>(0);
    connect(_model, &QAbstractItemModel::modelAboutToBeReset, this, [this, currentChat] {
        const QModelIndex current = _view->currentIndex();
        *currentChat = current.isValid() ? _model->chatIdAt(current.row()) : 0;
    });
    connect(_model, &QAbstractItemModel::modelReset, this, [this, currentChat] {
        _stack->setCurrentWidget(_model->rowCount() > 0 ? static_cast<QWidget *>(_view) : _noResults);
        for (int row = 0; *currentChat != 0 && row < _model->rowCount(); ++row) {
            if (_model->chatIdAt(row) == *currentChat) {
                _view->setCurrentIndex(_model->index(row, 0));
                break;
            }
        }
    });
}

bool ChatSearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    const QKeyEvent *key = plainKeyPress(event);
    if (!key)
        return QWidget::eventFilter(watched, event);
    if (key->key() == Qt::Key_Escape && (watched == _field || watched == _view)) {
        leave();
        return true;
    }
    if (watched == _field && key->key() == Qt::Key_Down && _searching) {
        const int first = _model->firstChatRow();
        if (first >= 0) {
            _view->setCurrentIndex(_model->index(first, 0));
            _view->setFocus(Qt::TabFocusReason);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ChatSearchPanel::_edited(const QString &text)
{
    const QString query = text.trimmed();
    _timer->stop();
    if (query.isEmpty()) {
        const bool hadFocus = _view->hasFocus();
        _model->setQuery(QString());
        _searching = false;
        Q_EMIT searchEnded(hadFocus);
        return;
    }
    if (query == _model->query() && _searching)
        return;
    // The loaded chats at once; TDLib's once the typing pauses.
    _model->setQuery(query);
    _searching = true;
    Q_EMIT searchStarted();
    _timer->start();
}

void ChatSearchPanel::leave()
{
    _field->clear();
    _edited(QString());
    Q_EMIT searchEnded(true);
}

void ChatSearchPanel::_openFirstResult()
{
    if (!_searching)
        return;
    const int first = _model->firstChatRow();
    if (first < 0)
        return;
    _view->setCurrentIndex(_model->index(first, 0));
    Q_EMIT chatActivated(_model->chatIdAt(first));
}

QCoro::Task<> ChatSearchPanel::_takeResults(QCoro::Task<ChatIdList> sent, QString query, bool global)
{
    QPointer<ChatSearchPanel> self(this);
    // The wait holds nothing of the service.
    std::optional<ChatIdList> found;
    try {
        found = co_await std::move(sent);
    } catch (...) {
        // What was found already stays.
        qCWarning(lcChats, "Searching the chats%s failed: %s", global ? " on the server" : "",
                  errorText(std::current_exception()).c_str());
    }
    if (!self || !found)
        co_return;
    if (global)
        _model->setGlobalResults(query, std::move(found->chatIds));
    else
        _model->setKnownResults(query, std::move(found->chatIds));
}

} // namespace corvelle
