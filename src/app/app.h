// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/screen.h"

namespace corvelle {

/// The content of the application window inside the service scope: it gives the window its
/// title and look, and shows the page of the router's current location.
class App : public Screen {
    Q_OBJECT

public:
    explicit App(QWidget *parent = nullptr);

protected:
    QWidget *build(BuildContext &context) override;
};

} // namespace corvelle
