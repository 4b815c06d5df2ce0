// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/connection/presentation/connection_settings_dialog.h"

#include "core/error/errors.h"
#include "core/ui/accessibility.h"
#include "core/ui/screen_fit.h"
#include "features/connection/connection_log.h"
#include "features/connection/presentation/proxy_memory.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "features/telegram/domain/telegram_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace corvelle {

std::variant<ProxySettings, QString> readProxyEntry(ProxySettings::Kind kind, const QString &server,
                                                    const QString &port, const QString &username,
                                                    const QString &password, bool httpOnly, const QString &secret)
{
    const QString host = server.trimmed();
    if (host.isEmpty())
        return QStringLiteral("Enter the proxy's server.");
    if (host.contains(QLatin1Char(' ')))
        return QStringLiteral("The server is a name or an address, without spaces.");
    bool isNumber = false;
    const int portNumber = port.trimmed().toInt(&isNumber);
    if (!isNumber || portNumber < 1 || portNumber > 65535)
        return QStringLiteral("The port is a number from 1 to 65535.");
    ProxySettings proxy;
    proxy.kind = kind;
    proxy.server = host.toStdString();
    proxy.port = portNumber;
    switch (kind) {
    case ProxySettings::Kind::Mtproto:
        if (secret.trimmed().isEmpty())
            return QStringLiteral("Enter the proxy's secret.");
        proxy.secret = secret.trimmed().toStdString();
        break;
    case ProxySettings::Kind::Http:
        proxy.httpOnly = httpOnly;
        [[fallthrough]];
    case ProxySettings::Kind::Socks5:
        proxy.username = username.toStdString();
        proxy.password = password.toStdString();
        break;
    }
    return proxy;
}

QString pingText(double seconds)
{
    return QStringLiteral("Answers in %1 ms").arg(std::lround(seconds * 1000));
}

namespace {

const char *kindName(ProxySettings::Kind kind)
{
    switch (kind) {
    case ProxySettings::Kind::Socks5:
        return "SOCKS5";
    case ProxySettings::Kind::Http:
        return "HTTP";
    case ProxySettings::Kind::Mtproto:
        return "MTProto";
    }
    return "";
}

/// What a refusal of TDLib's means for the user, or nothing for one without words of its own.
const char *proxyRejectionSentence(TelegramRejection rejection)
{
    switch (rejection) {
    case TelegramRejection::ProxyUnreachable:
        return "Could not reach the proxy: check its server and port, and that it is running.";
    case TelegramRejection::ProxyAddressInvalid:
        return "The proxy's address is not valid or was not found: check the server's name and the port.";
    case TelegramRejection::ProxyLoginRefused:
        return "The proxy refused the login: check the username and the password.";
    case TelegramRejection::ProxySecretInvalid:
        return "The proxy's secret is not valid: copy it again from where the proxy was given.";
    case TelegramRejection::ProxyRefusedConnection:
        return "The proxy answered but refused to connect to Telegram.";
    case TelegramRejection::ProxyProtocolMismatch:
        return "The server does not answer as a proxy of this type: check the proxy type and the port.";
    default:
        return nullptr;
    }
}

} // namespace

QString proxyFailureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TdlibException &tdlib) {
        // TDLib's own words come after ours: they name what failed exactly (an address, the
        // proxy's answer), never a password or a secret.
        const QString words = QString::fromStdString(tdlib.message());
        if (tdlib.rejection() == TelegramRejection::FloodWait)
            return QStringLiteral("Too many attempts: try again in %1 seconds.").arg(tdlib.retryAfterSeconds());
        if (const char *sentence = proxyRejectionSentence(tdlib.rejection()))
            return QStringLiteral("%1 TDLib said: “%2” (error %3).")
                .arg(QString::fromUtf8(sentence), words)
                .arg(tdlib.code());
        return QStringLiteral("TDLib refused with error %1: “%2”.").arg(tdlib.code()).arg(words);
    } catch (const TimeoutException &) {
        return QStringLiteral("TDLib did not answer in time.");
    } catch (...) {
        // What the program itself raised (an answer of the wrong form, say) names TDLib's
        // objects, never the proxy's settings.
        qCWarning(lcConnection, "A proxy request failed: %s", errorText(error).c_str());
        return QStringLiteral("TDLib's answer could not be read: %1.").arg(QString::fromStdString(errorText(error)));
    }
}

namespace {

/// "What failed. Why." for the user (`what` may be empty); nothing for an error that TDLib says
/// must not be shown.
QString failureLine(const QString &what, const std::exception_ptr &error)
{
    if (mustNotBeShown(error))
        return {};
    return what.isEmpty() ? proxyFailureText(error) : what + QStringLiteral(". ") + proxyFailureText(error);
}

QPushButton *namedButton(const QString &text, const char *name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

/// A line under the form or the list that says how a request went; it wraps.
QLabel *messageLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

/// Buttons side by side from the left.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *button : buttons)
        row->addWidget(button);
    row->addStretch();
    return row;
}

/// Keeps the buttons that sent a request disabled until its answer, so that a second press
/// does not send it twice. Buttons gone meanwhile (the dialog closed) are left alone.
class DisabledWhileOut {
public:
    DisabledWhileOut(std::initializer_list<QPushButton *> buttons)
    {
        for (QPushButton *button : buttons) {
            button->setEnabled(false);
            _buttons.emplace_back(button);
        }
    }
    DisabledWhileOut(const DisabledWhileOut &) = delete;
    DisabledWhileOut &operator=(const DisabledWhileOut &) = delete;
    ~DisabledWhileOut()
    {
        for (const QPointer<QPushButton> &button : _buttons)
            if (button)
                button->setEnabled(true);
    }

private:
    std::vector<QPointer<QPushButton>> _buttons;
};

} // namespace

ConnectionSettingsDialog::ConnectionSettingsDialog(std::shared_ptr<TelegramService> service, QWidget *parent,
                                                   std::shared_ptr<ProxyMemory> memory)
    : QDialog(parent)
    , _service(service)
    , _memory(std::move(memory))
{
    setWindowTitle(QString::fromLatin1(kTitle));
    setObjectName(QStringLiteral("connectionSettings"));
    // The form and the list scroll inside a dialog that a small screen keeps small; Close stays
    // in sight under them.
    auto *dialogLayout = new QVBoxLayout(this);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    setArrangingOnly(content);
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *form = new QFormLayout;
    _kind = new QComboBox;
    _kind->setObjectName(QStringLiteral("proxyKind"));
    for (auto kind : {ProxySettings::Kind::Socks5, ProxySettings::Kind::Http, ProxySettings::Kind::Mtproto})
        _kind->addItem(QString::fromLatin1(kindName(kind)), static_cast<int>(kind));
    form->addRow(QStringLiteral("Proxy type"), _kind);
    auto field = [&](QLineEdit *&edit, const char *name, const QString &label, QLabel **labelWidget = nullptr) {
        edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        auto *text = new QLabel(label);
        text->setBuddy(edit);
        edit->setAccessibleName(label);
        form->addRow(text, edit);
        if (labelWidget)
            *labelWidget = text;
    };
    field(_server, "proxyServer", QStringLiteral("Server"));
    field(_port, "proxyPort", QStringLiteral("Port"));
    field(_username, "proxyUsername", QStringLiteral("Username"), &_usernameLabel);
    field(_password, "proxyPassword", QStringLiteral("Password"), &_passwordLabel);
    _password->setEchoMode(QLineEdit::Password);
    _httpOnly = new QCheckBox(QStringLiteral("Only for HTTP requests"));
    _httpOnly->setObjectName(QStringLiteral("proxyHttpOnly"));
    form->addRow(QString(), _httpOnly);
    field(_secret, "proxySecret", QStringLiteral("Secret"), &_secretLabel);
    _secret->setEchoMode(QLineEdit::Password);
    outer->addLayout(form);

    _message = messageLabel("proxyMessage");
    outer->addWidget(_message);

    _check = namedButton(QStringLiteral("Check"), "proxyCheck");
    _addButton = namedButton(QStringLiteral("Add and use"), "proxyAdd");
    outer->addLayout(buttonRow({_check, _addButton}));

    outer->addWidget(new QLabel(QStringLiteral("Proxies")));
    _list = new QListWidget;
    _list->setObjectName(QStringLiteral("proxyList"));
    _list->setAccessibleName(QStringLiteral("Proxies"));
    outer->addWidget(_list);
    _use = namedButton(QStringLiteral("Use"), "proxyUse");
    _stop = namedButton(QStringLiteral("Connect without a proxy"), "proxyStop");
    _remove = namedButton(QStringLiteral("Remove"), "proxyRemove");
    outer->addLayout(buttonRow({_use, _stop, _remove}));
    _listMessage = messageLabel("proxyListMessage");
    outer->addWidget(_listMessage);

    scroll->setWidget(content);
    dialogLayout->addWidget(scroll, 1);
    // Enter in the form adds what it says. Only now is the button inside the dialog, which a
    // default button must be.
    _addButton->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::accept);
    dialogLayout->addWidget(close, 0, Qt::AlignRight);
    // Wide enough for the form's texts without a sideways scroll, tall enough for all of it.
    resize(content->sizeHint() + QSize(dialogLayout->contentsMargins().left() * 2, close->sizeHint().height() + 40));

    _connectActions();
    _showKind();
    _setActionsEnabled(false);
    // The dialog is opened to say where the proxy is.
    _server->setFocus();
    _start();
}

void ConnectionSettingsDialog::_connectActions()
{
    connect(_kind, &QComboBox::currentIndexChanged, this, [this] { _showKind(); });
    connect(_check, &QAbstractButton::clicked, this, [this] { _ping(); });
    connect(_addButton, &QAbstractButton::clicked, this, [this] { _add(); });
    connect(_use, &QAbstractButton::clicked, this, [this] {
        if (const auto id = _selectedId())
            _change(telegram_request::EnableProxy{*id}, QStringLiteral("Could not use the proxy"));
    });
    connect(_stop, &QAbstractButton::clicked, this,
            [this] { _change(telegram_request::DisableProxy{}, QStringLiteral("Could not stop using the proxy")); });
    connect(_remove, &QAbstractButton::clicked, this, [this] {
        if (const auto id = _selectedId())
            _change(telegram_request::RemoveProxy{*id}, QStringLiteral("Could not remove the proxy"));
    });
}

void ConnectionSettingsDialog::showEvent(QShowEvent *event)
{
    fitOnScreen(*this);
    QDialog::showEvent(event);
}

void ConnectionSettingsDialog::_setActionsEnabled(bool enabled)
{
    for (QPushButton *button : {_check, _addButton, _use, _stop, _remove})
        button->setEnabled(enabled);
}

QCoro::Task<> ConnectionSettingsDialog::_start()
{
    QPointer<ConnectionSettingsDialog> alive(this);
    auto service = _service.lock();
    if (!service)
        co_return;
    // Idempotent: the sign-in screen's start of the client and this one are the same.
    QCoro::Task<> started = service->initialize();
    service.reset();
    try {
        co_await std::move(started);
    } catch (...) {
        if (alive)
            _listMessage->setText(QStringLiteral("TDLib did not start. ") + proxyFailureText(std::current_exception()));
        co_return;
    }
    if (!alive)
        co_return;
    _setActionsEnabled(true);
    _refresh();
}

std::variant<ProxySettings, QString> ConnectionSettingsDialog::_entry() const
{
    return readProxyEntry(static_cast<ProxySettings::Kind>(_kind->currentData().toInt()), _server->text(),
                          _port->text(), _username->text(), _password->text(), _httpOnly->isChecked(), _secret->text());
}

void ConnectionSettingsDialog::_showKind()
{
    const auto kind = static_cast<ProxySettings::Kind>(_kind->currentData().toInt());
    const bool login = kind != ProxySettings::Kind::Mtproto;
    for (QWidget *widget : std::initializer_list<QWidget *>{_username, _usernameLabel, _password, _passwordLabel})
        widget->setVisible(login);
    _httpOnly->setVisible(kind == ProxySettings::Kind::Http);
    _secret->setVisible(!login);
    _secretLabel->setVisible(!login);
}

void ConnectionSettingsDialog::_fail(const QString &what, std::exception_ptr error)
{
    _listMessage->setText(failureLine(what, error));
}

void ConnectionSettingsDialog::_showList(const ProxyList &list)
{
    _proxies = list;
    if (_memory)
        _memory->remember(list);
    const int selected = _list->currentRow();
    _list->clear();
    for (const AddedProxy &proxy : list.proxies) {
        QString line =
            QStringLiteral("%1 %2:%3")
                .arg(QString::fromLatin1(kindName(proxy.settings.kind)), QString::fromStdString(proxy.settings.server))
                .arg(proxy.settings.port);
        if (proxy.isEnabled)
            line += QStringLiteral(" — in use");
        _list->addItem(line);
    }
    if (selected >= 0 && selected < _list->count())
        _list->setCurrentRow(selected);
    else if (_list->count() > 0)
        _list->setCurrentRow(0);
}

QCoro::Task<> ConnectionSettingsDialog::_refresh()
{
    QPointer<ConnectionSettingsDialog> alive(this);
    auto service = _service.lock();
    if (!service)
        co_return;
    QCoro::Task<ProxyList> sent = service->request(telegram_request::GetProxies{});
    service.reset();
    try {
        ProxyList list = co_await std::move(sent);
        if (alive)
            _showList(list);
    } catch (...) {
        if (alive)
            _fail(QStringLiteral("Could not read the proxies"), std::current_exception());
    }
}

std::optional<ProxySettings> ConnectionSettingsDialog::_validEntry()
{
    auto entry = _entry();
    if (const QString *problem = std::get_if<QString>(&entry)) {
        _message->setText(*problem);
        return std::nullopt;
    }
    return std::get<ProxySettings>(std::move(entry));
}

QCoro::Task<> ConnectionSettingsDialog::_ping()
{
    QPointer<ConnectionSettingsDialog> alive(this);
    std::optional<ProxySettings> entry = _validEntry();
    if (!entry)
        co_return;
    auto service = _service.lock();
    if (!service)
        co_return;
    _message->setText(QStringLiteral("Checking…"));
    const DisabledWhileOut out{_check};
    telegram_request::PingProxy request{std::move(*entry)};
    QCoro::Task<ProxyPing> sent = service->request(std::move(request));
    service.reset();
    try {
        const ProxyPing ping = co_await std::move(sent);
        if (alive)
            _message->setText(pingText(ping.seconds));
    } catch (...) {
        if (alive)
            _message->setText(failureLine({}, std::current_exception()));
    }
}

QCoro::Task<> ConnectionSettingsDialog::_add()
{
    QPointer<ConnectionSettingsDialog> alive(this);
    std::optional<ProxySettings> entry = _validEntry();
    if (!entry)
        co_return;
    auto service = _service.lock();
    if (!service)
        co_return;
    _message->clear();
    const DisabledWhileOut out{_addButton};
    telegram_request::AddProxy request{std::move(*entry), true};
    QCoro::Task<AddedProxy> sent = service->request(std::move(request));
    service.reset();
    try {
        co_await std::move(sent);
        if (!alive)
            co_return;
        _message->setText(QStringLiteral("Added; Telegram is reached through it."));
        _refresh();
    } catch (...) {
        if (alive)
            _message->setText(failureLine(QStringLiteral("Could not add the proxy"), std::current_exception()));
    }
}

std::optional<int> ConnectionSettingsDialog::_selectedId() const
{
    const int row = _list->currentRow();
    if (row < 0 || row >= static_cast<int>(_proxies.proxies.size()))
        return std::nullopt;
    return _proxies.proxies[std::size_t(row)].id;
}

QCoro::Task<> ConnectionSettingsDialog::_change(TelegramRequest request, QString failure)
{
    QPointer<ConnectionSettingsDialog> alive(this);
    auto service = _service.lock();
    if (!service)
        co_return;
    const DisabledWhileOut out{_use, _stop, _remove};
    // Started before the wait, which holds nothing of the service.
    QCoro::Task<TelegramReply> sent = service->send(std::move(request));
    service.reset();
    try {
        TelegramReply reply = co_await std::move(sent);
        answerOf(std::move(reply));
        if (alive)
            _refresh();
    } catch (...) {
        if (alive)
            _fail(failure, std::current_exception());
    }
}

} // namespace corvelle
