// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

namespace corvelle {

/// A one-line field to search with, in the look of the program's other fields (TextField): the
/// rounded outline in the scheme's colours, primary and thicker while it has the focus, the same
/// font and text colours. It is more compact, a magnifying glass is painted at its leading edge,
/// and its placeholder stands where a TextField's label would. The clear button trails the text.
///
/// Unlike a TextField, Enter is the field's own: it reaches returnPressed, for the search to act
/// on. The field is named for readers by `accessibleName`.
class SearchField : public QLineEdit {
    Q_OBJECT

public:
    SearchField(const QString &placeholder, const QString &accessibleName, QWidget *parent = nullptr);

    /// Where the magnifying glass is painted.
    QRectF iconRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

} // namespace corvelle
