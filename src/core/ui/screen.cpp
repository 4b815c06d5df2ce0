// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/screen.h"

#include "core/ui/accessibility.h"

#include <QVBoxLayout>

namespace corvelle {

ScopeHost::ScopeHost(std::unique_ptr<ServiceScope> scope, QWidget *parent)
    : QWidget(parent)
    , _scope(std::move(scope))
{
    // As the window, readers see a frame named by its title; its screens they pass through.
    setArrangingOnly(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

ScopeHost::~ScopeHost()
{
    // Screens go first, so that their observations end while the scope still exists.
    removeScreens();
    _scope->dispose();
}

void ScopeHost::removeScreens()
{
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

void ScopeHost::setChild(QWidget *child)
{
    layout()->addWidget(child);
}

ServiceScope &ScopeHost::scopeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *host = qobject_cast<const ScopeHost *>(w))
            return const_cast<ScopeHost *>(host)->scope();
    }
    throw StateError("A screen was shown outside of a ScopeHost.");
}

ServiceScope &BuildContext::scope()
{
    if (!_screen._scope)
        _screen._scope = &ScopeHost::scopeOf(&_screen);
    return *_screen._scope;
}

Screen::Screen(QWidget *parent)
    : QWidget(parent)
    , _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // A screen only holds its body: readers meet the body's content directly.
    setArrangingOnly(this);
}

Screen::~Screen() = default;

void Screen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    buildIfNeeded();
}

void Screen::buildIfNeeded()
{
    if (_needsBuild)
        _rebuild();
}

void Screen::_markNeedsBuild()
{
    if (_needsBuild)
        return;
    _needsBuild = true;
    if (_scope)
        _scope->requestFrame();
}

void Screen::_rebuild()
{
    _needsBuild = false;
    BuildContext context(*this);
    ServiceScope &scope = context.scope();
    if (!_frame)
        _frame = scope.onFrame([this] { buildIfNeeded(); });

    _renewed.clear();
    QWidget *next = build(context);
    // Observations that this build did not renew end now.
    _observations = std::move(_renewed);
    _renewed.clear();

    if (next == _body)
        return; // the build kept its body
    if (_body) {
        _layout->removeWidget(_body);
        _body->hide();
        // Later, in case the old body is still inside one of its own event handlers.
        _body->deleteLater();
    }
    _body = next;
    if (next) {
        _layout->addWidget(next);
        // A layout shows a widget added to a visible parent only on a later turn of the event
        // loop: the window's first frame, painted before that, would be empty. A body shows at
        // once, unless its build hid it.
        if (isVisible() && !(next->isHidden() && next->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            next->show();
        bodyInstalled();
    }
}

} // namespace corvelle
