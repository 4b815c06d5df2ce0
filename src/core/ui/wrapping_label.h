// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace corvelle {

/// A word-wrapped label that is as wide as its text on one line when there is room, and wraps
/// only when there is not. (QLabel's own word wrap guesses a narrower width and wraps early.)
/// Its text is plain: what it shows often comes from outside (TDLib, an error, a location), and
/// markup in it must show as typed, never render.
class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(const QString &text, QWidget *parent = nullptr)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setText(text);
    }

    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        const int width = fontMetrics().horizontalAdvance(text()) + 2 * margin() + margins.left() + margins.right() + 1;
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(sizeHint().width())}; }
};

} // namespace corvelle
