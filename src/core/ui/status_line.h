// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/screen.h"

#include <functional>

namespace corvelle {

/// A thin line of text across the window, under the application bar, that tells how something
/// in the background stands ("Connecting…"). Its text comes from a build of its own, so that a
/// change rebuilds the line and nothing else of the screen that holds it; an empty text hides
/// the line. The accessible name of the text is the text.
class StatusLine : public Screen {
    Q_OBJECT

public:
    explicit StatusLine(std::function<QString(BuildContext &)> text, QWidget *parent = nullptr);

    /// The text on show; empty while the line is hidden.
    QString text() const { return _shown; }

    /// The line's height at Material's text size; it grows with the text (textScaled).
    static constexpr int kHeight = 24;

protected:
    QWidget *build(BuildContext &context) override;

private:
    std::function<QString(BuildContext &)> _text;
    QString _shown;
};

} // namespace corvelle
