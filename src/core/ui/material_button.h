#pragma once

#include <QColor>
#include <QFocusEvent>
#include <QKeyEvent>

#include <optional>

namespace corvelle {

/// What Material's buttons share, over any Qt button class: Enter and Return click them like
/// Space, and the state layer that shows hover, press and focus. Hovering repaints it, and focus
/// that came from a click shows no focus layer (Material marks only focus from the keyboard or
/// the program).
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
        const float opacity = stateLayerOpacity();
        if (opacity == 0)
            return std::nullopt;
        QColor layer = content;
        layer.setAlphaF(opacity);
        return layer;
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
        if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
            _focusedByPointer = event->reason() == Qt::MouseFocusReason;
        Base::focusInEvent(event);
    }

private:
    // Material's state layers: the content colour over the container at these opacities.
    static constexpr float kHoverOpacity = 0.08f;
    static constexpr float kFocusOpacity = 0.10f;
    static constexpr float kPressedOpacity = 0.10f;

    float stateLayerOpacity() const
    {
        if (!this->isEnabled())
            return 0;
        if (this->isDown())
            return kPressedOpacity;
        if (this->hasFocus() && !_focusedByPointer)
            return kFocusOpacity;
        if (this->underMouse())
            return kHoverOpacity;
        return 0;
    }

    bool _focusedByPointer = false;
};

} // namespace corvelle
