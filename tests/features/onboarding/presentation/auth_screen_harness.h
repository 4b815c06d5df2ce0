// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/circular_progress.h"
#include "core/ui/message_panel.h"
#include "core/ui/qr_code_view.h"
#include "core/ui/text_field.h"
#include "core/ui/text_field_model.h"
#include "support/app_harness.h"

#include <QPlainTextEdit>

namespace corvelle::testing {

inline Json authorizationState(const std::string &state)
{
    return {{"@type", "updateAuthorizationState"}, {"authorization_state", {{"@type", state}}}};
}

inline Json authorizationStateWith(Json state)
{
    return {{"@type", "updateAuthorizationState"}, {"authorization_state", std::move(state)}};
}

/// What the sign-in body shows: "form: <label of its first field>", "message: <text>",
/// "qr: <the text encoded>", "placeholder", or the plain text of an error (in a scrolling text
/// area or a label).
inline QString shownBody(AppHarness &app)
{
    if (auto *field = app.find<TextField>())
        return QStringLiteral("form: ") + field->label();
    if (auto *message = app.find<MessagePanel>())
        return QStringLiteral("message: ") + message->text();
    if (auto *code = app.find<QrCodeView>())
        return QStringLiteral("qr: ") + code->text();
    if (app.find<ProgressPlaceholder>())
        return QStringLiteral("placeholder");
    if (auto *area = app.find<QPlainTextEdit>())
        return area->toPlainText();
    const QStringList texts = app.visibleTexts();
    return texts.isEmpty() ? QStringLiteral("nothing") : texts.last();
}

/// Types `text` into the visible field as keystrokes and presses "Continue" with the mouse.
inline void typeAndContinue(AppHarness &app, const QString &text)
{
    auto *field = app.find<TextField>();
    if (!field)
        throw std::runtime_error("no form on screen");
    QTest::keyClicks(field, text);
    app.click(QStringLiteral("Continue"));
}

} // namespace corvelle::testing
