// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_geometry.h"

#include "core/ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace corvelle {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kMaximizedKey = QStringLiteral("window/maximized");
const QString kChatListWidthKey = QStringLiteral("window/chatListWidth");
constexpr int kGrip = 48;

} // namespace

bool isUsableWindowGeometry(const QRect &saved, const QList<QRect> &screens)
{
    if (!saved.isValid() || saved.width() < 1 || saved.height() < 1)
        return false;
    for (const QRect &screen : screens) {
        // The top strip, where the frame's title bar is, must be reachable.
        const QRect top(saved.left(), saved.top(), saved.width(), kGrip);
        const QRect reachable = top.intersected(screen);
        if (reachable.width() >= kGrip && reachable.height() >= qMin(kGrip, saved.height()))
            return true;
    }
    return false;
}

QSize firstWindowSize(const QRect &available)
{
    return sizeWithin(kDefaultWindowSize, available, kAssumedWindowFrame);
}

void restoreWindowGeometry(QWidget &window, QSettings &settings)
{
    const QRect saved = settings.value(kGeometryKey).toRect();
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    if (isUsableWindowGeometry(saved, screens)) {
        // Saved at another scale, or on a larger screen, it may no longer fit the one it is on.
        const auto on = std::max_element(screens.cbegin(), screens.cend(), [&](const QRect &a, const QRect &b) {
            const QRect inA = a.intersected(saved), inB = b.intersected(saved);
            return qint64(inA.width()) * inA.height() < qint64(inB.width()) * inB.height();
        });
        window.setGeometry(QRect(saved.topLeft(), sizeWithin(saved.size(), *on, kAssumedWindowFrame)));
        if (settings.value(kMaximizedKey).toBool())
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
    } else if (const QScreen *screen = window.screen()) {
        window.resize(firstWindowSize(screen->availableGeometry()));
    } else {
        window.resize(kDefaultWindowSize);
    }
}

void saveWindowGeometry(const QWidget &window, QSettings &settings)
{
    const bool maximized = window.isMaximized() || window.isFullScreen();
    settings.setValue(kGeometryKey, maximized ? window.normalGeometry() : window.geometry());
    settings.setValue(kMaximizedKey, window.isMaximized());
    settings.sync();
}

const Provider<std::shared_ptr<QSettings>> windowSettingsProvider{
    [](CreationContext &) { return std::shared_ptr<QSettings>(); }};

std::optional<int> savedChatListWidth(QSettings &settings)
{
    bool ok = false;
    const int width = settings.value(kChatListWidthKey).toInt(&ok);
    if (!ok || width <= 0)
        return std::nullopt;
    return width;
}

void saveChatListWidth(QSettings &settings, int width)
{
    settings.setValue(kChatListWidthKey, width);
}

} // namespace corvelle
