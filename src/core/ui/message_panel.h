// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace corvelle {

/// A body that shows one text: centred in the space it is given, inside a 24 px inset on every
/// side, word-wrapped, each line centred. The text is plain: markup-like characters in an
/// error's text show as they are. The accessible name is the text.
class MessagePanel : public QLabel {
    Q_OBJECT

public:
    explicit MessagePanel(const QString &text, QWidget *parent = nullptr);

    void setMessage(const QString &text);
};

} // namespace corvelle
