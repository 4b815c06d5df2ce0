#pragma once

#include "core/ui/screen.h"
#include "features/telegram/domain/telegram_chat.h"

#include <QPointer>
#include <QString>

#include <variant>

class QStackedLayout;

namespace corvelle {

/// The chat list at "/main": a bar "Chats" with a refresh button, and the chats of the main
/// chat list as the scope's chat list value gives them. It only shows: rows do not open.
/// F5 and Ctrl+R refresh as the button does; the keyboard moves through the rows as well.
class ChatListScreen : public Screen {
    Q_OBJECT

public:
    explicit ChatListScreen(QWidget *parent = nullptr);

    static constexpr const char *barTitle = "Chats";
    static constexpr const char *emptyMessage =
        "No chats yet. Once you have real Telegram credentials configured and are logged in, they show up here.";

protected:
    QWidget *build(BuildContext &context) override;

private:
    /// What the body shows: the placeholder, a message, or one loaded list.
    using Content = std::variant<std::monostate, QString, TelegramChatList>;

    QWidget *_contentFor(const Content &content);

    QStackedLayout *_contentHolder = nullptr;
    QPointer<QWidget> _content;
    Content _shown;
};

} // namespace corvelle
