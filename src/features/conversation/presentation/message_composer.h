// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QPlainTextEdit>
#include <QWidget>

#include <optional>

class QLabel;

namespace corvelle {

class ConversationModel;
class IconButton;

/// A move through the messages that the field asks for while it keeps the focus.
enum class MessageScroll { PageUp, PageDown, Oldest, Newest };

/// The field a message is written in: Enter sends, Shift+Enter starts a new line. It grows with
/// its text up to a few lines, then scrolls.
class ComposerField : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ComposerField(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void submitted();
    /// Up or Down pressed in an empty field, where the field has nothing to do with it: the
    /// conversation moves into its messages instead.
    void navigationKey(QKeyEvent *event);
    /// Page Up or Page Down (a page of messages), Ctrl+Home or Ctrl+End (the oldest or the
    /// newest message): the messages move, and the field keeps the focus and what is typed next.
    void scrollRequested(MessageScroll scroll);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// The move through the messages that the key asks for, if it asks for one.
    static std::optional<MessageScroll> _scrollOf(const QKeyEvent *event);
};

/// Where a message is written and sent from, under the conversation's messages: the field
/// (holding the chat's draft when it opens), the send button, and above them the line that says
/// why a message was not sent.
class MessageComposer : public QWidget {
    Q_OBJECT

public:
    explicit MessageComposer(ConversationModel *model, QWidget *parent = nullptr);

    ComposerField *field() const { return _field; }
    /// The line that says why a message was not sent.
    QLabel *problemLine() const { return _problem; }

    /// Sends what the field holds, as the send button does; nothing while a send is under way.
    void send();
    /// Keeps what the field holds as the chat's draft, when the user changed it: an untouched
    /// field never overwrites a draft written elsewhere since.
    void saveDraft();

Q_SIGNALS:
    /// TDLib took a message sent from here; the field lost what was sent.
    void sent();
    /// A key for moving through the messages, pressed in the field (ComposerField::navigationKey).
    void navigationKey(QKeyEvent *event);
    /// The messages should move while the field keeps the focus (ComposerField::scrollRequested).
    void scrollRequested(MessageScroll scroll);

private:
    QCoro::Task<> _send(QString text);
    /// Shows the session's draft while the user has not changed the field.
    void _followDraft();

    ConversationModel *_model;
    ComposerField *_field = nullptr;
    IconButton *_sendButton = nullptr;
    QLabel *_problem = nullptr;
    bool _sending = false;
    /// The draft the field was last filled with: while the field holds it, the user has not
    /// changed it.
    QString _shownDraft;
};

} // namespace corvelle
