// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/icon_button.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace corvelle {

/// Material's small top application bar: 64 px high, the title in titleLarge at the leading
/// edge on one line (cut short with "…" where it does not fit), optionally a second line under
/// it in a smaller type, icon-button actions at the trailing edge, and a navigation button (back)
/// before the title on pages that have somewhere to go back to.
class AppBar : public QWidget {
    Q_OBJECT

public:
    explicit AppBar(const QString &title, QWidget *parent = nullptr);

    /// The title whole, as set (the bar may show it cut short).
    QString title() const;
    void setTitle(const QString &title);
    /// The line under the title, whole; empty (and not shown) by default.
    QString subtitle() const;
    void setSubtitle(const QString &subtitle);

    /// Adds an icon button at the trailing end, after those added before, and returns it for
    /// the caller to connect its clicked signal.
    IconButton *addIconAction(IconGlyph glyph, const QString &accessibleName);
    /// Puts a navigation icon button before the title and returns it for the caller to connect.
    IconButton *setNavigationIcon(IconGlyph glyph, const QString &accessibleName);
    /// Adds any widget as a trailing action; the bar takes ownership.
    void addActionWidget(QWidget *action);

    /// The title's and the second line's labels, for tests; the second line's is nullptr while
    /// the bar has none.
    QLabel *titleLabel() const { return _title; }
    QLabel *subtitleLabel() const { return _subtitle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    /// Shows the title and the second line in their labels, each cut short to its label's width.
    void _elide();

    QLabel *_title;
    QLabel *_subtitle = nullptr;
    QHBoxLayout *_layout;
    QVBoxLayout *_texts;
    QString _titleText;
    QString _subtitleText;
};

} // namespace corvelle
