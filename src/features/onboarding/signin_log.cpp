// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/onboarding/signin_log.h"

namespace corvelle {

Q_LOGGING_CATEGORY(lcSignIn, "corvelle.signin", QtWarningMsg)

} // namespace corvelle
