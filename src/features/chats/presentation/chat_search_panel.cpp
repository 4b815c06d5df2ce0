// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_search_panel.h"

#include "core/async/background_work.h"
#include "core/error/errors.h"
#include "core/ui/accessibility.h"
#include "core/ui/material_color.h"
#include "core/ui/search_field.h"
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
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace corvelle {

namespace {

/// Chat and message rows as the chat list paints them; a section's heading as a small label over
/// the rows it heads, and a notice ("No chats found") as a line of body text in their place.
class ChatSearchDelegate : public ChatTileDelegate {
public:
    using ChatTileDelegate::ChatTileDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool heading = index.data(ChatSearchModel::kHeadingRole).toBool();
        if (!heading && !index.data(ChatSearchModel::kNoticeRole).toBool()) {
            ChatTileDelegate::paint(painter, option, index);
            return;
        }
        const ColorScheme &scheme = ColorScheme::appScheme();
        painter->save();
        if (heading)
            painter->fillRect(option.rect, toQColor(scheme.surfaceContainer));
        painter->setPen(toQColor(scheme.onSurfaceVariant));
        painter->setFont(_font(heading));
        painter->drawText(_textRect(option.rect, heading), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                          index.data().toString());
        if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
            painter->setPen(QPen(toQColor(scheme.secondary), 2));
            painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool heading = index.data(ChatSearchModel::kHeadingRole).toBool();
        if (!heading && !index.data(ChatSearchModel::kNoticeRole).toBool())
            return ChatTileDelegate::sizeHint(option, index);
        const int width = rowWidth(option);
        const QRect text = _textRect(QRect(0, 0, width, 0), heading);
        const QRect needed = QFontMetrics(_font(heading))
                                 .boundingRect(QRect(0, 0, std::max(1, text.width()), 0),
                                               Qt::AlignLeft | Qt::TextWordWrap, index.data().toString());
        return {width, needed.height() + 2 * _padding(heading)};
    }

private:
    static QFont _font(bool heading) { return typeStyle(heading ? TypeRole::LabelLarge : TypeRole::BodyMedium); }
    /// Above and below the text: a heading is a slim band, a notice has a row's room.
    static int _padding(bool heading) { return textScaled(heading ? 8 : 16); }
    static QRect _textRect(const QRect &row, bool heading)
    {
        return row.adjusted(textScaled(16), _padding(heading), -textScaled(16), -_padding(heading));
    }
    static int rowWidth(const QStyleOptionViewItem &option)
    {
        if (auto *view = qobject_cast<const QListView *>(option.widget))
            return view->viewport()->width();
        return option.rect.width();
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
        backgroundWork::start(_takeResults(_service->request(telegram_request::SearchChats{text, kSearchLimit}), query,
                                           ChatSource::Known),
                              "searching the chats");
        backgroundWork::start(_takeResults(_service->request(telegram_request::SearchChatsOnServer{text, kSearchLimit}),
                                           query, ChatSource::Server),
                              "searching the chats on the server");
        // A public chat is found by its username without the "@" that a user may type before it.
        const std::string publicQuery = text.starts_with('@') ? text.substr(1) : text;
        backgroundWork::start(_takeResults(_service->request(telegram_request::SearchPublicChats{publicQuery}), query,
                                           ChatSource::Public),
                              "searching the public chats");
        if (std::optional<std::string> username = publicUsernameIn(query))
            backgroundWork::start(
                _takeResults(_service->request(telegram_request::SearchPublicChat{std::move(*username)}), query,
                             ChatSource::Username),
                "looking up a username");
        _model->searchMessages();
    });
}

ChatSearchPanel::~ChatSearchPanel() = default;

void ChatSearchPanel::_makeField()
{
    _field = new SearchField(QString::fromLatin1(kPlaceholder), QString::fromLatin1(kFieldName));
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
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _view = makeChatListView(QString::fromLatin1(kResultsName), this, [this](int row) { _open(row); });
    _view->setItemDelegate(new ChatSearchDelegate(_view));
    _view->installEventFilter(this);
    _model = new ChatSearchModel(_service->session(), _avatars, _view);
    _view->setModel(_model);
    openOnToggle(_view);
    layout->addWidget(_view);
    connect(_model, &ChatSearchModel::messagesRequested, this, &ChatSearchPanel::_searchMessages);
    // Results that come in later keep the current row on its chat or message.
    auto current = std::make_shared<std::optional<ChatSearchRow>>();
    connect(_model, &QAbstractItemModel::modelAboutToBeReset, this, [this, current] {
        const QModelIndex at = _view->currentIndex();
        *current = at.isValid() ? std::optional(_model->rowAt(at.row())) : std::nullopt;
    });
    connect(_model, &QAbstractItemModel::modelReset, this, [this, current] {
        if (const int row = *current ? _model->rowOf(**current) : -1; row >= 0)
            _view->setCurrentIndex(_model->index(row, 0));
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
    _open(first);
}

void ChatSearchPanel::_open(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    const ChatSearchRow shown = _model->rowAt(row);
    if (shown.kind == ChatSearchRow::Kind::Chat)
        Q_EMIT chatActivated(shown.chatId);
    else if (shown.kind == ChatSearchRow::Kind::Message)
        Q_EMIT messageActivated(shown.chatId, shown.messageId);
}

void ChatSearchPanel::_searchMessages(const QString &query, const std::string &offset)
{
    // Made before its wait, as the chats' searches are.
    backgroundWork::start(_takeMessages(_service->request(telegram_request::SearchMessages{query.toStdString(), offset,
                                                                                           kMessagesPageSize}),
                                        query, offset),
                          "searching the messages");
}

QCoro::Task<> ChatSearchPanel::_takeResults(QCoro::Task<ChatIdList> sent, QString query, ChatSource source)
{
    QPointer<ChatSearchPanel> self(this);
    // The wait holds nothing of the service.
    std::optional<ChatIdList> found;
    try {
        found = co_await std::move(sent);
    } catch (...) {
        // What was found already stays.
        static constexpr const char *kSearched[] = {"the chats", "the chats on the server", "the public chats",
                                                    "a username"};
        qCWarning(lcChats, "Searching %s failed: %s", kSearched[static_cast<int>(source)],
                  errorText(std::current_exception()).c_str());
    }
    if (!self || !found)
        co_return;
    switch (source) {
    case ChatSource::Known:
        _model->setKnownResults(query, std::move(found->chatIds));
        break;
    case ChatSource::Server:
        _model->setServerResults(query, std::move(found->chatIds));
        break;
    case ChatSource::Public:
        _model->setGlobalResults(query, std::move(found->chatIds));
        break;
    case ChatSource::Username:
        _model->setExactResult(query, std::move(found->chatIds));
        break;
    }
}

QCoro::Task<> ChatSearchPanel::_takeMessages(QCoro::Task<FoundMessages> sent, QString query, std::string offset)
{
    QPointer<ChatSearchPanel> self(this);
    std::optional<FoundMessages> found;
    QString failure;
    try {
        found = co_await std::move(sent);
    } catch (...) {
        failure = QString::fromStdString(errorText(std::current_exception()));
        qCWarning(lcChats, "Searching the messages failed: %s", errorText(std::current_exception()).c_str());
    }
    if (!self)
        co_return;
    if (found)
        _model->setMessageResults(query, offset, std::move(*found));
    else
        _model->setMessagesFailed(query, offset, failure);
}

} // namespace corvelle
