#include "features/telegram/application/background_request.h"

#include "core/async/background_work.h"
#include "core/error/errors.h"

namespace corvelle {

namespace {

QCoro::Task<> sendUnawaited(std::shared_ptr<TelegramService> service, TelegramRequest request, const char *what)
{
    try {
        co_await service->send(std::move(request));
    } catch (...) {
        qWarning("%s failed: %s", what, errorText(std::current_exception()).c_str());
    }
}

} // namespace

void sendInBackground(const std::shared_ptr<TelegramService> &service, TelegramRequest request, const char *what)
{
    backgroundWork::start(sendUnawaited(service, std::move(request), what), what);
}

} // namespace corvelle
