// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/accessibility.h"

#include "core/ui/app_bar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace corvelle {
namespace {

// Which of the marks below a widget carries, in a dynamic property.
constexpr char kKindProperty[] = "corvelleAccessibleKind";
enum class Kind { ArrangingOnly = 1, Alert, BusyProgress };

std::optional<Kind> markOf(const QWidget *widget)
{
    const QVariant kind = widget->property(kKindProperty);
    if (!kind.isValid())
        return std::nullopt;
    return static_cast<Kind>(kind.toInt());
}

void mark(QWidget *widget, Kind kind)
{
    widget->setProperty(kKindProperty, static_cast<int>(kind));
    // While a reader listens, Qt makes a widget's interface as soon as the widget says anything
    // (a label's text, say), which may be before the mark: such an interface goes, and the next
    // question about the widget makes one that knows the mark. (Qt offers no way to look for one
    // without making it; making and dropping one costs a few allocations.)
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

/// A widget that only arranges others: marked so, or a plain QWidget without a name. Whether it
/// is the window is asked each time (see StructureAccessible).
bool arranges(const QWidget *widget)
{
    if (const std::optional<Kind> kind = markOf(widget))
        return *kind == Kind::ArrangingOnly;
    return widget->metaObject() == &QWidget::staticMetaObject && widget->accessibleName().isEmpty();
}

/// What a reader passes through: a widget that only arranges others, unless it is the window.
bool passedThrough(const QWidget *widget)
{
    return !widget->isWindow() && arranges(widget);
}

/// The children that a reader sees under `widget`, in Qt's order: those passed through give way
/// to their own, and one hidden with all it holds (such as a body on its way out) is left out.
void collectShownChildren(const QWidget *widget, QList<QWidget *> &into)
{
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow())
            continue;
        if (!passedThrough(child))
            into.append(child);
        else if (!child->isHidden())
            collectShownChildren(child, into);
    }
}

/// A widget that arranges others. As the window (a widget is often made before it has a parent,
/// and Qt may ask about it then, so this is decided at each question) it is a frame named by its
/// title and described by the title of the screen on show; inside the window, readers pass
/// through it, and should they reach it from a child, it is a nameless filler whose parent is
/// the nearest widget they see.
class StructureAccessible : public QAccessibleWidget {
public:
    explicit StructureAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Client)
    {
    }

    QAccessible::Role role() const override { return widget()->isWindow() ? QAccessible::Window : QAccessible::Client; }

    QString text(QAccessible::Text t) const override
    {
        if (widget()->isWindow()) {
            if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
                return widget()->windowTitle();
            if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
                return _titleOnShow();
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return int(_shownChildren().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = _shownChildren();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(_shownChildren().indexOf(static_cast<QWidget *>(child->object())));
    }

    QAccessibleInterface *parent() const override
    {
        QWidget *up = widget()->isWindow() ? nullptr : widget()->parentWidget();
        while (up && passedThrough(up))
            up = up->parentWidget();
        return up ? QAccessible::queryAccessibleInterface(up) : QAccessibleWidget::parent();
    }

private:
    QList<QWidget *> _shownChildren() const
    {
        QList<QWidget *> children;
        collectShownChildren(widget(), children);
        return children;
    }

    QString _titleOnShow() const
    {
        for (const AppBar *bar : widget()->findChildren<AppBar *>())
            if (bar->isVisible())
                return bar->title();
        return {};
    }
};

/// Text that a reader announces when it appears.
class AlertAccessible : public QAccessibleWidget {
public:
    explicit AlertAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::AlertMessage)
    {
    }
};

/// A progress bar that cannot tell how far it is: its value and both bounds are 0, and it says
/// it is busy.
class BusyProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit BusyProgressAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::ProgressBar)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = true;
        return state;
    }

    QVariant currentValue() const override { return 0; }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return 0; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 0; }
};

QAccessibleInterface *accessibleFor(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Only ordinary windows: dialogs, menus and tool tips keep what Qt makes of them.
    if (arranges(widget))
        return new StructureAccessible(widget);
    switch (markOf(widget).value_or(Kind::ArrangingOnly)) {
    case Kind::Alert:
        return new AlertAccessible(widget);
    case Kind::BusyProgress:
        return new BusyProgressAccessible(widget);
    case Kind::ArrangingOnly:
        break;
    }
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    (void)installed;
}

void setArrangingOnly(QWidget *widget)
{
    mark(widget, Kind::ArrangingOnly);
}

void setAlert(QWidget *widget)
{
    mark(widget, Kind::Alert);
}

void setBusyProgress(QWidget *widget, const QString &waitingFor)
{
    mark(widget, Kind::BusyProgress);
    widget->setAccessibleName(waitingFor);
}

void announceAlert(QWidget *widget)
{
    if (!widget->isVisible())
        return; // it is announced when it shows
    QAccessibleEvent shown(widget, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace corvelle
