// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractScrollArea;
class QScrollBar;

namespace corvelle {

/// A thin vertical scroll bar that lies over the right edge of a scroll area's content rather
/// than beside it, so that the content keeps its whole width. It shows only while there is
/// something to scroll: a rounded thumb in the scheme's onSurfaceVariant, which widens, with a
/// faint track behind it, while the pointer is over the bar or drags the thumb. Dragging the thumb
/// scrolls; a click on the track pages towards the click; the wheel over the bar scrolls the area.
///
/// The area keeps its own vertical QScrollBar, hidden: it holds the position, and whatever moves
/// it (the wheel, the keys, scrollTo, the program) moves the thumb. Readers meet the area, not
/// the bar.
class OverlayScrollBar : public QWidget {
    Q_OBJECT

public:
    /// The strip along the right edge that the bar takes, in pixels.
    static constexpr int kWidth = 12;
    /// The thumb's width at rest and while the pointer is over the bar.
    static constexpr int kThinWidth = 4;
    static constexpr int kWideWidth = 8;
    /// The shortest the thumb gets, however long the content.
    static constexpr int kMinimumThumb = 32;

    explicit OverlayScrollBar(QAbstractScrollArea *area);

    /// Where the thumb lies in the bar; empty while there is nothing to scroll.
    QRectF thumbRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    /// Along the right edge of the viewport, over everything else in it, shown when it scrolls.
    void _place();
    bool _wide() const { return _hovered || _dragFrom.has_value(); }

    QPointer<QAbstractScrollArea> _area;
    QPointer<QScrollBar> _bar;
    bool _hovered = false;
    /// While dragging: where in the thumb the pointer took hold of it.
    std::optional<qreal> _dragFrom;
};

/// Gives `area` an OverlayScrollBar in place of its vertical scroll bar, and turns the vertical
/// bar beside the content off. The one call a scrolling view needs; the bar is the area's.
OverlayScrollBar *useOverlayScrollBars(QAbstractScrollArea *area);

} // namespace corvelle
