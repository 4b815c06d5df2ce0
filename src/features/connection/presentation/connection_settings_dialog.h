// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/telegram_requests.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvelle {

class ProxyMemory;
class TelegramService;

/// What was typed for a proxy, read: the proxy, or why it cannot be one. The port must be a
/// number from 1 to 65535 and the server must be named; the texts go to TDLib as they are typed.
std::variant<ProxySettings, QString> readProxyEntry(ProxySettings::Kind kind, const QString &server,
                                                    const QString &port, const QString &username,
                                                    const QString &password, bool httpOnly, const QString &secret);

/// "Answers in 120 ms", from a ping's seconds.
QString pingText(double seconds);

/// Why a request about proxies failed, in sentences: what TDLib's refusal means (the proxy could
/// not be reached, refused the login, has a bad address, ...) followed by TDLib's own message and
/// code, or the time-out, or the program's own error. Never anything typed into the form.
QString proxyFailureText(const std::exception_ptr &error);

/// The proxies that TDLib reaches Telegram through: adds a SOCKS5, HTTP or MTProto proxy, checks
/// whether it answers and how fast, switches one on or off, lists those TDLib keeps and removes
/// them. TDLib keeps them across runs and takes them before signing in; the dialog starts the
/// client if nothing has yet, and its buttons wait for that. No password or secret is
/// ever shown once typed, nor put in a message. Each list it reads from TDLib goes into `memory`,
/// where there is one, so that a later client can be given the same proxies.
class ConnectionSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit ConnectionSettingsDialog(std::shared_ptr<TelegramService> service, QWidget *parent = nullptr,
                                      std::shared_ptr<ProxyMemory> memory = nullptr);

    static constexpr const char *kTitle = "Connection settings";

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _connectActions();
    std::variant<ProxySettings, QString> _entry() const;
    /// The form's proxy, or nothing after saying under the form what is wrong with it.
    std::optional<ProxySettings> _validEntry();
    void _showKind();
    QCoro::Task<> _start();
    void _setActionsEnabled(bool enabled);
    QCoro::Task<> _refresh();
    QCoro::Task<> _ping();
    QCoro::Task<> _add();
    /// The proxy of the list's current row, if there is one.
    std::optional<int> _selectedId() const;
    /// Sends a change of the proxies (use one, use none, remove one), then shows the list again;
    /// a refusal is said after `failure`.
    QCoro::Task<> _change(TelegramRequest request, QString failure);
    void _showList(const ProxyList &list);
    void _fail(const QString &what, std::exception_ptr error);

    std::weak_ptr<TelegramService> _service;
    std::shared_ptr<ProxyMemory> _memory;
    ProxyList _proxies;

    QComboBox *_kind = nullptr;
    QLineEdit *_server = nullptr;
    QLineEdit *_port = nullptr;
    QLineEdit *_username = nullptr;
    QLineEdit *_password = nullptr;
    QCheckBox *_httpOnly = nullptr;
    QLineEdit *_secret = nullptr;
    QLabel *_usernameLabel = nullptr;
    QLabel *_passwordLabel = nullptr;
    QLabel *_secretLabel = nullptr;
    QLabel *_message = nullptr;
    QPushButton *_check = nullptr;
    QPushButton *_addButton = nullptr;
    QListWidget *_list = nullptr;
    QPushButton *_use = nullptr;
    QPushButton *_stop = nullptr;
    QPushButton *_remove = nullptr;
    QLabel *_listMessage = nullptr;
};

} // namespace corvelle
