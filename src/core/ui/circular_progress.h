// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QVariantAnimation;

namespace corvelle {

/// Material's indeterminate circular progress indicator: a 48 px square in which an arc in the
/// primary colour grows, shrinks and turns. The animation runs only while the indicator is
/// visible; hidden, it costs nothing. Readers see a busy progress bar named "Loading" unless
/// told what it waits for (setBusyProgress).
class CircularProgress : public QWidget {
    Q_OBJECT

public:
    explicit CircularProgress(QWidget *parent = nullptr);

    /// Whether the animation is running, which it is exactly while the indicator is visible.
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *_animation;
};

/// A body that shows only a CircularProgress, centred: what a screen shows while it waits.
/// Readers meet the indicator alone, as a busy progress bar named for what it waits for.
class ProgressPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit ProgressPlaceholder(const QString &waitingFor, QWidget *parent = nullptr);

    CircularProgress *indicator() const { return _indicator; }

private:
    CircularProgress *_indicator;
};

} // namespace corvelle
