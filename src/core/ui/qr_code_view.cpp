// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/qr_code_view.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace corvelle {
namespace {

constexpr int kPreferredModulePixels = 5;

} // namespace

QrCodeView::QrCodeView(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(text);
}

void QrCodeView::setText(const QString &text)
{
    if (text == _text && (isEncoded() || text.isEmpty()))
        return;
    _text = text;
    _width = 0;
    _dark.clear();
    if (!text.isEmpty()) {
        const QByteArray bytes = text.toUtf8();
        // Data of exactly this length: a text with a NUL in it is encoded whole.
        std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
            QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                              QR_ECLEVEL_M),
            &QRcode_free);
        if (code) {
            _width = code->width;
            _dark.resize(std::size_t(_width) * std::size_t(_width));
            for (std::size_t i = 0; i < _dark.size(); ++i)
                _dark[i] = code->data[i] & 1; // bit 0 is the module's colour; the rest say what it is for
        }
    }
    updateGeometry();
    update();
}

int QrCodeView::modulePixels() const
{
    if (!isEncoded())
        return 0;
    const int side = std::min(width(), height());
    return std::max(kMinimumModulePixels, side / (_width + 2 * kQuietZoneModules));
}

QSize QrCodeView::sizeHint() const
{
    const int side = isEncoded() ? (_width + 2 * kQuietZoneModules) * kPreferredModulePixels : 0;
    return {side, side};
}

QSize QrCodeView::minimumSizeHint() const
{
    const int side = isEncoded() ? (_width + 2 * kQuietZoneModules) * kMinimumModulePixels : 0;
    return {side, side};
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    if (!isEncoded())
        return;
    const int module = modulePixels();
    const int side = (_width + 2 * kQuietZoneModules) * module;
    const QPoint origin((width() - side) / 2, (height() - side) / 2);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(origin, QSize(side, side)), Qt::white);
    const QPoint first = origin + QPoint(kQuietZoneModules * module, kQuietZoneModules * module);
    for (int row = 0; row < _width; ++row) {
        for (int column = 0; column < _width; ++column) {
            if (_dark[std::size_t(row) * std::size_t(_width) + std::size_t(column)])
                painter.fillRect(first.x() + column * module, first.y() + row * module, module, module, Qt::black);
        }
    }
}

} // namespace corvelle
