// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/scope/provider.h"
#include "core/scope/service_scope.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

class QVBoxLayout;

namespace corvelle {

/// The window's root widget: it owns the service scope that every screen inside it reads.
class ScopeHost : public QWidget {
    Q_OBJECT

public:
    explicit ScopeHost(std::unique_ptr<ServiceScope> scope, QWidget *parent = nullptr);
    ~ScopeHost() override;

    ServiceScope &scope() { return *_scope; }

    /// The scope of the host that `widget` lives in.
    static ServiceScope &scopeOf(const QWidget *widget);

    /// Puts `child` in as the only content.
    void setChild(QWidget *child);

    /// Deletes the content, so that its observations and listeners end; the scope stays.
    void removeScreens();

private:
    std::unique_ptr<ServiceScope> _scope;
};

class Screen;

/// What a screen's build reads the scope through.
class BuildContext {
public:
    /// The value, and a rebuild of the screen with the next frame whenever it changes.
    template<typename P>
    ObservedValue<P> watch(const P &provider);

    /// Calls `onChange(previous, next)` on every later change. It replaces the registration
    /// that the same screen made for this provider in its previous build.
    template<typename P>
    void listen(const P &provider, std::function<void(const ObservedValue<P> &, const ObservedValue<P> &)> onChange);

    /// The current value, once, without observing it.
    template<typename P>
    ObservedValue<P> read(const P &provider)
    {
        return scope().read(provider);
    }

    ServiceScope &scope();

private:
    friend class Screen;
    explicit BuildContext(Screen &screen)
        : _screen(screen)
    {
    }
    Screen &_screen;
};

/// A screen: a widget whose body comes from a build step that reads the scope. It is built
/// when first shown and again, with the next frame, whenever a value it watches changes. Each
/// build replaces the body; what must outlive builds belongs to the screen's own members.
class Screen : public QWidget {
    Q_OBJECT

public:
    explicit Screen(QWidget *parent = nullptr);
    ~Screen() override;

    /// Builds now if the screen was never built or needs a new build.
    void buildIfNeeded();

protected:
    /// Makes the new body, or gives back body() to keep it. The screen owns the body.
    virtual QWidget *build(BuildContext &context) = 0;

    /// The body shown now (nullptr before the first build).
    QWidget *body() const { return _body; }

    /// Asks for a new build with the next frame, for a change of the screen's own state.
    void markNeedsBuild() { _markNeedsBuild(); }

    /// Called once a build's new body is in place and shown (not when the build kept the old
    /// one): the moment to give a widget of it the keyboard focus.
    virtual void bodyInstalled() {}

    void showEvent(QShowEvent *event) override;

private:
    friend class BuildContext;

    void _markNeedsBuild();
    void _rebuild();

    QVBoxLayout *_layout;
    QPointer<QWidget> _body;
    bool _needsBuild = true;
    ServiceScope *_scope = nullptr;
    ScopeSubscription _frame;
    // Keyed by provider address. Observations are renewed by each build; the ones a build does
    // not renew end after it.
    std::map<const void *, ScopeSubscription> _observations;
    std::map<const void *, ScopeSubscription> _renewed;
    std::map<const void *, ScopeSubscription> _listeners;
};

template<typename P>
ObservedValue<P> BuildContext::watch(const P &provider)
{
    Screen &screen = _screen;
    const void *key = &provider;
    if (!screen._renewed.contains(key)) {
        auto found = screen._observations.find(key);
        if (found != screen._observations.end()) {
            screen._renewed.emplace(key, std::move(found->second));
            screen._observations.erase(found);
        } else {
            screen._renewed.emplace(key, scope().observe(provider, [&screen] { screen._markNeedsBuild(); }));
        }
    }
    return scope().read(provider);
}

template<typename P>
void BuildContext::listen(const P &provider,
                          std::function<void(const ObservedValue<P> &, const ObservedValue<P> &)> onChange)
{
    _screen._listeners[&provider] = scope().listen(provider, std::move(onChange));
}

} // namespace corvelle
