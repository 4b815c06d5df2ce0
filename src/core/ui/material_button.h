#pragma once

#include <QFocusEvent>
#include <QKeyEvent>

namespace corvelle {

/// What Material's buttons share, over any Qt button class: Enter and Return click them like
/// Space, hovering repaints their state layer, and focus that came from a click shows no focus
/// layer (Material marks only focus from the keyboard or the program).
template<typename Base>
class MaterialButton : public Base {
public:
    using Base::Base;

protected:
    /// Whether the focus state layer should show now.
    bool showsFocusLayer() const { return this->hasFocus() && !_focusedByPointer; }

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
    bool _focusedByPointer = false;
};

} // namespace corvelle
