// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/application/background_request.h"

#include "core/async/background_work.h"
#include "core/error/errors.h"
#include "features/telegram/data/tdlib_log.h"

namespace corvelle {

namespace {

/// Waits for a request sent already, holding nothing of the service (see TelegramService): an
/// answer that never comes must not keep it.
QCoro::Task<> awaitUnawaited(QCoro::Task<TelegramReply> sent, const char *what)
{
    try {
        TelegramReply reply = co_await std::move(sent);
        answerOf(std::move(reply));
    } catch (...) {
        qCWarning(lcTdlib, "%s failed: %s", what, errorText(std::current_exception()).c_str());
    }
}

} // namespace

void sendInBackground(const std::shared_ptr<TelegramService> &service, TelegramRequest request, const char *what)
{
    backgroundWork::start(awaitUnawaited(service->send(std::move(request)), what), what);
}

} // namespace corvelle
