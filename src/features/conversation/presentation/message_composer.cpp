// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_composer.h"

#include "core/async/background_work.h"
#include "core/ui/accessibility.h"
#include "core/ui/icon_button.h"
#include "core/ui/material_color.h"
#include "core/ui/theme.h"
#include "features/conversation/presentation/conversation_model.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvelle {

namespace {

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
    if (const auto scroll = _scrollOf(event)) {
        Q_EMIT scrollRequested(*scroll);
        event->accept();
        return;
    }
    const bool upDown = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (upDown && document()->isEmpty() && event->modifiers() == Qt::NoModifier) {
        Q_EMIT navigationKey(event);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

std::optional<MessageScroll> ComposerField::_scrollOf(const QKeyEvent *event)
{
    // The keypad's flag aside, so that its keys count as the others do.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The page keys always page through the messages: a field of a few lines has no pages of its
    // own. Ctrl+Home and Ctrl+End go to the ends of the conversation rather than of the draft,
    // which Home and End, Up and Down still reach.
    switch (event->key()) {
    case Qt::Key_PageUp:
        return modifiers & Qt::ControlModifier ? std::nullopt : std::optional(MessageScroll::PageUp);
    case Qt::Key_PageDown:
        return modifiers & Qt::ControlModifier ? std::nullopt : std::optional(MessageScroll::PageDown);
    case Qt::Key_Home:
        return modifiers == Qt::ControlModifier ? std::optional(MessageScroll::Oldest) : std::nullopt;
    case Qt::Key_End:
        return modifiers == Qt::ControlModifier ? std::optional(MessageScroll::Newest) : std::nullopt;
    default:
        return std::nullopt;
    }
}

MessageComposer::MessageComposer(ConversationModel *model, QWidget *parent)
    : QWidget(parent)
    , _model(model)
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    setArrangingOnly(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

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

    auto *row = new QWidget;
    setArrangingOnly(row);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 8, 8, 8);
    rowLayout->setSpacing(8);
    _field = new ComposerField;
    _shownDraft = _model->draft();
    _field->setPlainText(_shownDraft);
    _field->moveCursor(QTextCursor::End);
    _sendButton = new IconButton(IconGlyph::Send, QStringLiteral("Send"));
    rowLayout->addWidget(_field, 1, Qt::AlignVCenter);
    rowLayout->addWidget(_sendButton, 0, Qt::AlignBottom);
    layout->addWidget(row);
    setFocusProxy(_field);

    connect(_field, &ComposerField::submitted, this, &MessageComposer::send);
    connect(_sendButton, &QAbstractButton::clicked, this, &MessageComposer::send);
    connect(_field, &ComposerField::navigationKey, this, &MessageComposer::navigationKey);
    connect(_model, &ConversationModel::draftChanged, this, &MessageComposer::_followDraft);
    connect(_field, &ComposerField::scrollRequested, this, &MessageComposer::scrollRequested);
    connect(_field, &QPlainTextEdit::textChanged, this, [this] {
        if (!_problem->isHidden() && !_sending)
            _problem->hide();
    });
}

void MessageComposer::_followDraft()
{
    const QString draft = _model->draft();
    if (_field->toPlainText() != _shownDraft || draft == _shownDraft)
        return;
    _shownDraft = draft;
    _field->setPlainText(draft);
    _field->moveCursor(QTextCursor::End);
}

void MessageComposer::saveDraft()
{
    const QString text = _field->toPlainText();
    if (text == _shownDraft)
        return;
    _model->saveDraft(text);
    _shownDraft = text;
}

void MessageComposer::send()
{
    if (_sending)
        return;
    const QString text = _field->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    backgroundWork::start(_send(text), "sending a message");
}

QCoro::Task<> MessageComposer::_send(QString text)
{
    QPointer<MessageComposer> self(this);
    _sending = true;
    const ConversationModel::SendOutcome outcome = co_await _model->send(text);
    if (!self)
        co_return;
    _sending = false;
    if (outcome.accepted) {
        // Only what was sent goes: text typed meanwhile stays.
        // Sending took the draft away in the session too.
        if (_field->toPlainText() == text) {
            _field->clear();
            _shownDraft.clear();
        }
        _problem->hide();
        Q_EMIT sent();
    } else if (!outcome.problem.isEmpty()) {
        // The parts of a long text that went are gone from the field; the rest stays to send.
        if (!outcome.unsent.isEmpty() && _field->toPlainText() == text)
            _field->setPlainText(outcome.unsent);
        _problem->setText(outcome.problem);
        _problem->show();
        announceAlert(_problem);
    }
}

} // namespace corvelle
