// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_store.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace corvelle {

class DesktopNotifier;

/// What the signed-in page asks of the desktop: the window's title counts the unread chats
/// (windowTitleFor), TDLib's notifications show on the desktop and make the window ask for
/// attention (DesktopNotifier), and a notification's click raises the window and asks for its
/// chat. It starts when the page is first shown (in the scope that the page is shown in), and the
/// title is the program's name again once the page is hidden to go.
class DesktopAttention : public QObject {
    Q_OBJECT

public:
    /// Becomes the page's child. `chatOnShow` gives the chat whose conversation the page shows,
    /// or 0.
    DesktopAttention(QWidget *page, std::function<ChatId()> chatOnShow);
    ~DesktopAttention() override;

Q_SIGNALS:
    /// The user clicked the notification of `chat`; the window is raised already.
    void chatRequested(ChatId chat);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _start();
    void _showTitle(const SessionState &state);

    QWidget *_page;
    std::function<ChatId()> _chatOnShow;
    QPointer<QWidget> _window;
    std::shared_ptr<SessionStore> _store;
    SessionStore::Subscription _title;
    DesktopNotifier *_notifier = nullptr;
};

} // namespace corvelle
