// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/icon_button.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace corvelle {

/// Material's small top application bar: 64 px high, the title in titleLarge at the leading
/// edge, icon-button actions at the trailing edge, and a navigation button (back) before the
/// title on pages that have somewhere to go back to.
class AppBar : public QWidget {
    Q_OBJECT

public:
    explicit AppBar(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);

    /// Adds an icon button at the trailing end, after those added before, and returns it for
    /// the caller to connect its clicked signal.
    IconButton *addIconAction(IconGlyph glyph, const QString &accessibleName);
    /// Puts a navigation icon button before the title and returns it for the caller to connect.
    IconButton *setNavigationIcon(IconGlyph glyph, const QString &accessibleName);
    /// Adds any widget as a trailing action; the bar takes ownership.
    void addActionWidget(QWidget *action);

    /// The title label, for tests.
    QLabel *titleLabel() const { return _title; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_title;
    QHBoxLayout *_layout;
};

} // namespace corvelle
