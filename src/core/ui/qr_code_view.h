// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace corvelle {

/// A QR code of a text, encoded by libqrencode (error correction level M, bytes of UTF-8) and
/// drawn crisp: black modules on a white square that leaves a quiet zone of four modules around
/// them. Every module is the same whole number of pixels, at least four, as many as the widget's
/// size allows; the code sits in the middle of the widget.
///
/// A text too long for any QR code shows nothing: isEncoded() tells.
class QrCodeView : public QWidget {
    Q_OBJECT

public:
    explicit QrCodeView(const QString &text = QString(), QWidget *parent = nullptr);

    QString text() const { return _text; }
    /// Encodes `text` and repaints; the same text again changes nothing.
    void setText(const QString &text);

    bool isEncoded() const { return _width > 0; }
    /// Modules on a side, without the quiet zone; 0 when nothing is encoded.
    int moduleCount() const { return _width; }
    /// Pixels on a module's side at the widget's present size.
    int modulePixels() const;

    static constexpr int kQuietZoneModules = 4;
    static constexpr int kMinimumModulePixels = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    int _width = 0;
    std::vector<bool> _dark; // row by row, _width × _width
};

} // namespace corvelle
