// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <optional>

namespace corvelle {

/// What Material's buttons share, over any Qt button class: Enter and Return click them like
/// Space, the state layer that shows hover, press and focus, and the focus ring. Hovering
/// repaints it.
///
/// Keyboard focus always shows: focus from Tab, a shortcut or the program, and the focus that
/// the window hands its first widget when it is first activated, so that a user who starts on
/// the keyboard sees where a key goes. Only focus from a click hides, as desktops do it, until a
/// key is pressed on the button (Tab among them, which on a screen with only this button keeps
/// the focus where it is); activating the window again or closing a popup gives the focus back
/// as it was shown.
///
/// The focus layer alone is too faint to find on a filled button (a tenth of the label colour
/// over the container), so shown focus also draws a ring: a line of kFocusRingWidth pixels
/// inside the button's own bounds, in a colour that each button picks to stand out against
/// what lies on either side of it.
template<typename Base>
class MaterialButton : public Base {
public:
    using Base::Base;

protected:
    /// The state layer to lay over the button now: its content colour at the opacity of
    /// Material's pressed, focus or hover layer, the first that applies; none while the button
    /// is disabled or at rest.
    std::optional<QColor> stateLayer(const QColor &content) const
    {
        const float opacity = _stateLayerOpacity();
        if (opacity == 0)
            return std::nullopt;
        QColor layer = content;
        layer.setAlphaF(opacity);
        return layer;
    }

    /// Whether the button shows that it has the focus: it is enabled and has the focus, and the
    /// focus is to show (see the class).
    bool showsFocus() const { return this->isEnabled() && this->hasFocus() && _focusShown; }

    /// Draws the focus ring when showsFocus(): the rectangle `shape` shrunk by `inset` on every
    /// side, outlined in `color`, with round ends (a pill, or a circle) or, given `cornerRadius`,
    /// corners of that radius.
    void paintFocusRing(QPainter &painter, QRectF shape, qreal inset, const QColor &color,
                        std::optional<qreal> cornerRadius = std::nullopt) const
    {
        if (!showsFocus())
            return;
        const qreal half = kFocusRingWidth / 2.0;
        shape = shape.adjusted(inset + half, inset + half, -inset - half, -inset - half);
        const qreal radius = cornerRadius.value_or(std::min(shape.width(), shape.height()) / 2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, kFocusRingWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape, radius, radius);
        painter.restore();
    }

    static constexpr int kFocusRingWidth = 2;

    bool event(QEvent *event) override
    {
        // Any key, Tab included (which QWidget::event takes before keyPressEvent sees it).
        if (event->type() == QEvent::KeyPress && this->hasFocus() && !_focusShown) {
            _focusShown = true;
            this->update();
        }
        return Base::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            this->click(); // as QPushButton does for Enter only when it is a dialog's default button
            return;
        }
        Base::keyPressEvent(event);
    }

    void enterEvent(QEnterEvent *event) override
    {
        Base::enterEvent(event);
        this->update();
    }

    void leaveEvent(QEvent *event) override
    {
        Base::leaveEvent(event);
        this->update();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // The window's activation and a popup's closing give back the focus as it was shown.
        if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
            _focusShown = event->reason() != Qt::MouseFocusReason;
        Base::focusInEvent(event);
    }

private:
    // Material's state layers: the content colour over the container at these opacities.
    static constexpr float kHoverOpacity = 0.08f;
    static constexpr float kFocusOpacity = 0.10f;
    static constexpr float kPressedOpacity = 0.10f;

    float _stateLayerOpacity() const
    {
        if (!this->isEnabled())
            return 0;
        if (this->isDown())
            return kPressedOpacity;
        if (showsFocus())
            return kFocusOpacity;
        if (this->underMouse())
            return kHoverOpacity;
        return 0;
    }

    bool _focusShown = true;
};

} // namespace corvelle
