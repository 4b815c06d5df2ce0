#include "features/telegram/data/tdlib_bridge.h"

#include "core/async/completer.h"
#include "core/config/version.h"
#include "core/error/errors.h"
#include "features/telegram/data/tdlib_chat_list_loader.h"
#include "features/telegram/domain/tdlib_exception.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <map>
#include <new>
#include <system_error>

namespace corvelle {

namespace {

constexpr const char *kNotInitialized = "TdlibBridge.initialize() must be called first.";

/// The application support directory, made if missing.
std::string applicationSupportDirectory()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty())
        throw IoException("No application support directory is known on this system.");
    if (!QDir().mkpath(path))
        throw IoException("Cannot create the application support directory " + path.toStdString());
    return path.toStdString();
}

} // namespace

/// The time-outs of the requests that wait for their answer, all on one timer of the main thread,
/// which is set for the earliest of them. A request costs an entry here rather than a timer of
/// its own (an object, a connection, and a timer registered with the event dispatcher and taken
/// down again, on every round trip). An answered request's entry goes at once; the timer is left
/// as it is and, should it fire for nothing, is set again for the next time-out.
///
/// Waiting requests hold it, so it outlives the bridge for as long as any of them waits: a request
/// still ends by its own time-out after the bridge is disposed.
class TdlibBridge::RequestDeadlines : public std::enable_shared_from_this<RequestDeadlines> {
public:
    using Clock = std::chrono::steady_clock;
    /// Orders requests by their time-out and, for the same time, by when they were sent.
    using Key = std::pair<Clock::time_point, std::uint64_t>;

    explicit RequestDeadlines(std::weak_ptr<TdlibRequestCorrelator> correlator)
        : _correlator(std::move(correlator))
    {
        _timer.setSingleShot(true);
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [this] { _expire(); });
    }

    /// Fails `answer` with the time-out error for `type` once `timeout` has passed, unless
    /// `forget` comes first; the correlator forgets `id` then.
    Key add(Completer<JsonObject> answer, std::string id, std::string type, std::chrono::milliseconds timeout)
    {
        const Key key{Clock::now() + timeout, _nextSequence++};
        _waiting.emplace(key, Waiting{std::move(answer), std::move(id), std::move(type)});
        if (!_armedFor || key.first < *_armedFor)
            _arm(key.first);
        return key;
    }

    /// Drops the entry; one that has already run out, or is unknown, is ignored.
    void forget(const Key &key) { _waiting.erase(key); }

private:
    struct Waiting {
        Completer<JsonObject> answer;
        std::string id;
        std::string type;
    };

    void _arm(Clock::time_point at)
    {
        using namespace std::chrono;
        // Rounded up: the timer has whole milliseconds and must not fire before the time-out.
        const auto wait = ceil<milliseconds>(std::max(at - Clock::now(), Clock::duration::zero()));
        _armedFor = at;
        _timer.start(wait);
    }

    void _expire()
    {
        // The requests resumed here may hold the last references to this object.
        const auto keepAlive = shared_from_this();
        _armedFor.reset();
        // Each entry is taken out before its request is failed: failing it resumes the waiting
        // coroutine at once, and that may send new requests and so add entries.
        while (!_waiting.empty() && _waiting.begin()->first.first <= Clock::now()) {
            auto node = _waiting.extract(_waiting.begin());
            Waiting &waiting = node.mapped();
            if (auto correlator = _correlator.lock())
                correlator->cancel(waiting.id);
            waiting.answer.completeError(
                std::make_exception_ptr(TimeoutException("TDLib request timed out: " + waiting.type)));
        }
        if (!_waiting.empty() && !_armedFor)
            _arm(_waiting.begin()->first.first);
    }

    std::weak_ptr<TdlibRequestCorrelator> _correlator;
    std::map<Key, Waiting> _waiting;
    std::uint64_t _nextSequence = 0;
    /// The time-out the timer is set for, while it runs.
    std::optional<Clock::time_point> _armedFor;
    QTimer _timer;
};

namespace {

/// Waits for the answer to one registered request, or for its time-out, whichever comes first.
QCoro::Task<JsonObject> awaitAnswer(Completer<JsonObject> answer,
                                    std::shared_ptr<TdlibBridge::RequestDeadlines> deadlines,
                                    TdlibBridge::RequestDeadlines::Key deadline)
{
    // However the wait ends (an answer, the time-out, or the frame taken down unfinished), the
    // request's entry goes with it.
    struct Forget {
        TdlibBridge::RequestDeadlines &deadlines;
        TdlibBridge::RequestDeadlines::Key key;
        ~Forget() { deadlines.forget(key); }
    } forget{*deadlines, deadline};
    JsonObject result = co_await answer;
    if (result.typeName() == "error") {
        const std::int64_t code = result.requireInt("code");
        std::string message = result.requireString("message");
        throw TdlibException(code, std::move(message));
    }
    co_return result;
}

} // namespace

TdlibBridge::TdlibBridge()
    : TdlibBridge(TelegramApiCredentials::fromBuild())
{
}

TdlibBridge::TdlibBridge(std::optional<TelegramApiCredentials> credentials)
    : _credentials(std::move(credentials))
    , _correlator(std::make_shared<TdlibRequestCorrelator>())
    , _deadlines(std::make_shared<RequestDeadlines>(_correlator))
{
}

TdlibBridge::~TdlibBridge()
{
    if (_receiveThread)
        _receiveThread->request_stop();
    if (_receivePort)
        _receivePort->close();
    // Nothing may be left inside td_receive when the bridge, or the process, goes.
    if (_receiveThread && _receiveThread->joinable())
        _receiveThread->join();
}

Stream<TelegramUpdate> TdlibBridge::updates()
{
    return _updates.stream();
}

QCoro::Task<> TdlibBridge::initialize()
{
    if (_receiveThread)
        co_return;
    if (!_clientId)
        _clientId = _bindings.createClientId();
    if (!_receivePort)
        _receivePort = std::make_shared<TdlibInbox>();
    try {
        _receiveThread.emplace(&TdlibBridge::_receiveLoop, _receivePort->sender());
    } catch (const std::system_error &e) {
        throw IoException(std::string("Cannot start the TDLib receive thread: ") + e.what());
    }
    _receivePort->attach(&_context, [this](JsonObject object) { _handleInboxObject(std::move(object)); });
    // TDLib starts a new client only with its first request, and by default it prints every
    // request (phone numbers and the API hash among them) to the console. This first request
    // does both: it starts the client and keeps TDLib's log to errors. Its answer is an ordinary
    // update.
    JsonObject startRequest;
    startRequest.set("@type", "setLogVerbosityLevel").set("new_verbosity_level", 1);
    _bindings.send(*_clientId, startRequest);
}

QCoro::Task<> TdlibBridge::submitPhoneNumber(std::string phoneNumber)
{
    _sendSignInRequest("setAuthenticationPhoneNumber", "phone_number", std::move(phoneNumber));
    co_return;
}

QCoro::Task<> TdlibBridge::submitAuthCode(std::string code)
{
    _sendSignInRequest("checkAuthenticationCode", "code", std::move(code));
    co_return;
}

QCoro::Task<> TdlibBridge::submitPassword(std::string password)
{
    _sendSignInRequest("checkAuthenticationPassword", "password", std::move(password));
    co_return;
}

void TdlibBridge::_sendSignInRequest(const char *type, const char *key, std::string value)
{
    _requireInitialized();
    JsonObject request;
    request.set("@type", type).set(key, std::move(value));
    _bindings.send(*_clientId, request);
}

QCoro::Task<TelegramChatList> TdlibBridge::getChats()
{
    // The loader's requests run against this bridge only while it lives.
    QPointer<QObject> alive(&_context);
    TdlibChatListLoader loader([this, alive](const JsonObject &request, std::chrono::milliseconds timeout) {
        if (!alive)
            throw StateError("The TDLib bridge is gone.");
        return _sendForResult(request, timeout);
    });
    co_return co_await loader.load();
}

QCoro::Task<> TdlibBridge::dispose()
{
    if (_receiveThread)
        _receiveThread->request_stop();
    if (_receivePort)
        _receivePort->close();
    Completer<bool> ended;
    _updates.close([ended]() mutable { ended.complete(true); });
    co_await ended;
}

QCoro::Task<bool> TdlibBridge::closeClient(std::chrono::milliseconds timeout)
{
    if (!_receiveThread || _updates.isClosed())
        co_return false;
    Completer<bool> closed;
    auto subscription = _updates.stream().listen([closed](const TelegramUpdate &update) mutable {
        const auto state = update.type() == "updateAuthorizationState"
            ? update.raw().view().find("authorization_state") : nullptr;
        if (state && state->is_object() && state->value("@type", "") == "authorizationStateClosed")
            closed.complete(true);
    });
    QObject timeoutGuard;
    QTimer::singleShot(timeout, &timeoutGuard, [closed]() mutable { closed.complete(false); });
    _bindings.send(*_clientId, JsonObject(Json{{"@type", "close"}}));
    const bool reported = co_await closed;
    subscription.cancel();
    co_return reported;
}

QCoro::Task<JsonObject> TdlibBridge::_sendForResult(const JsonObject &request, std::chrono::milliseconds timeout)
{
    _requireInitialized();
    Completer<JsonObject> answer;
    std::string id = _correlator->registerRequest(answer);
    try {
        _bindings.send(*_clientId, request, id);
    } catch (...) {
        // No answer can come for a request that never left.
        _correlator->cancel(id);
        throw;
    }
    std::string type = request.optionalString("@type").value_or("null");
    const auto deadline = _deadlines->add(answer, std::move(id), std::move(type), timeout);
    return awaitAnswer(std::move(answer), _deadlines, deadline);
}

void TdlibBridge::_requireInitialized() const
{
    if (!_clientId)
        throw StateError(kNotInitialized);
}

void TdlibBridge::_handleInboxObject(JsonObject object)
{
    if (_correlator->tryComplete(object))
        return;
    const TelegramUpdate update(std::move(object));
    _updates.add(update);
    _handleInternalUpdate(update);
}

void TdlibBridge::_handleInternalUpdate(const TelegramUpdate &update)
{
    if (update.type() != "updateAuthorizationState")
        return;
    try {
        const auto state = update.raw().optionalObject("authorization_state");
        if (!state || state->typeName() != "authorizationStateWaitTdlibParameters")
            return;
        if (!_credentials) {
            _updates.add(TelegramUpdate(JsonObject(Json{{"@type", "x.apiCredentialsMissing"}})));
            return;
        }
        JsonObject parameters;
        parameters.set("@type", "setTdlibParameters")
            .set("database_directory", applicationSupportDirectory() + "/tdlib")
            .set("use_message_database", true)
            .set("use_secret_chats", false)
            .set("api_id", _credentials->apiId)
            .set("api_hash", _credentials->apiHash)
            .set("system_language_code", "en")
            .set("device_model", "Desktop")
            .set("application_version", kApplicationVersion);
        _bindings.send(*_clientId, parameters);
    } catch (...) {
        // Nobody waits for this reaction; the update is published already, and the bridge goes
        // on with the next object.
        qWarning("TDLib start-up parameters could not be sent: %s",
                 errorText(std::current_exception()).c_str());
    }
}

void TdlibBridge::_receiveLoop(std::stop_token stop, TdlibInbox::Sender inbox)
{
    std::optional<TdjsonFfiBindings> bindings;
    try {
        bindings.emplace();
    } catch (const Error &e) {
        qWarning("The TDLib receive thread cannot load TDLib: %s", e.text().c_str());
        return;
    }
    while (!stop.stop_requested()) {
        std::optional<JsonObject> object;
        try {
            object = bindings->receive(receiveTimeoutSeconds);
        } catch (const FormatException &e) {
            // TDLib sends JSON objects only; anything else is dropped and receiving goes on. The
            // reason never quotes the text: it could hold what the user typed.
            qWarning("Dropped something from TDLib that is not a JSON object in UTF-8 within our limits: %s",
                     e.message().c_str());
            continue;
        } catch (const std::bad_alloc &) {
            qWarning("Dropped an object from TDLib that did not fit into memory.");
            continue;
        }
        if (stop.stop_requested())
            return;
        if (object)
            inbox.post(std::move(*object));
    }
}

} // namespace corvelle
