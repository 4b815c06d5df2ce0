// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_bridge.h"

#include "core/async/completer.h"
#include "core/async/post.h"
#include "core/config/application_data_folder.h"
#include "core/config/version.h"
#include "core/error/errors.h"
#include "features/telegram/data/tdlib_device_info.h"
#include "features/telegram/data/tdlib_errors.h"
#include "features/telegram/data/tdlib_log.h"
#include "features/telegram/data/tdlib_requests.h"
#include "features/telegram/data/tdlib_session_decode.h"
#include "features/telegram/data/tdlib_authorization.h"
#include "features/telegram/domain/tdlib_exception.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <new>
#include <system_error>

namespace corvelle {

namespace {

constexpr const char *kNotInitialized = "TdlibBridge.initialize() must be called first.";

/// The receive loops that run now, in every bridge. td_receive hands out what any client of the
/// process has to say, so a loop still running for a client that is gone would take the next
/// client's first updates and drop them: a bridge that starts a client waits for them to end.
std::atomic<int> runningReceiveLoops{0};

/// How long a new client waits for an earlier bridge's loop at most: one receive call, with room
/// to spare. Only a bridge that was never disposed keeps its loop longer.
constexpr std::chrono::milliseconds kEarlierLoopsWait{std::chrono::milliseconds(2500)};

/// Whether TDLib says that the client is closed: nothing more comes for it afterwards.
bool reportsClientClosed(const JsonObject &object)
{
    if (object.typeName() != "updateAuthorizationState")
        return false;
    const auto state = object.optionalObject("authorization_state");
    return state && state->typeName() == "authorizationStateClosed";
}

/// What a request gets when its client closed, or the bridge went, before an answer came: what
/// TDLib itself answers the requests that a closing client leaves.
std::exception_ptr requestAborted()
{
    return std::make_exception_ptr(tdlibExceptionFrom(500, "Request aborted"));
}

/// Completes once no receive loop runs (or the wait is over).
QCoro::Task<> earlierReceiveLoopsEnded()
{
    const QDeadlineTimer deadline(kEarlierLoopsWait);
    while (runningReceiveLoops.load() > 0 && !deadline.hasExpired()) {
        Completer<bool> tick;
        QTimer::singleShot(10, [tick]() mutable { tick.complete(true); });
        co_await tick;
    }
}

/// How long TDLib may take to answer its start-up parameters: it answers once it has opened its
/// database, which for a large one on a slow disk takes far longer than an ordinary request.
constexpr std::chrono::milliseconds kParametersAnswerTimeout{std::chrono::minutes(2)};

/// Waits for TDLib's answer to "setTdlibParameters" without anybody waiting for it; holds the
/// session only, never the bridge. A refusal while TDLib still waits for the parameters ends the
/// start: the session says so (StartRefused, with TDLib's message). A failure that comes after
/// TDLib moved on (the client closed meanwhile, say) changes nothing.
QCoro::Task<> reportStartRefusal(QCoro::Task<JsonObject> answer, std::shared_ptr<SessionStore> session)
{
    std::string failure;
    try {
        co_await std::move(answer);
        co_return;
    } catch (const TdlibException &error) {
        failure = error.message();
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (session->state().authorization.step != AuthorizationStep::WaitTdlibParameters)
        co_return;
    AuthorizationDetails refused;
    refused.step = AuthorizationStep::StartRefused;
    refused.startFailure = std::move(failure);
    session->apply(session_event::Authorization{std::move(refused)});
}

/// How many notification groups (a chat's messages, or its mentions) TDLib keeps active at once:
/// its most. TDLib sends no notification updates at all while the option is 0, its default, and
/// withdraws the oldest group when there are more, so the most keeps notifications longest. The
/// size of a group keeps TDLib's default (10): the desktop shows a chat's newest only.
constexpr std::int64_t kNotificationGroupCountMax = 25;

/// Waits for TDLib's answer to an option that the bridge sets on its own; nobody else waits for
/// it. A refusal is said on the console; a request that the closing client left is not.
QCoro::Task<> reportOptionRefusal(QCoro::Task<JsonObject> answer, const char *option)
{
    try {
        co_await std::move(answer);
    } catch (const TdlibException &error) {
        // 500: the client closed, or the bridge went, before TDLib answered.
        if (error.code() == 500)
            qCDebug(lcTdlib, "No answer to the option %s: %s", option, error.message().c_str());
        else
            qCWarning(lcTdlib, "TDLib refused the option %s: %s", option, error.message().c_str());
    } catch (...) {
        qCDebug(lcTdlib, "No answer to the option %s: %s", option, errorText(std::current_exception()).c_str());
    }
}

/// Gives a received object back to the receive thread when the scope ends (TdlibInbox::giveBack),
/// or lets it go here if the inbox is gone.
class GiveBack {
public:
    GiveBack(std::weak_ptr<TdlibInbox> inbox, JsonObject &object)
        : _inbox(std::move(inbox))
        , _object(object)
    {
    }
    GiveBack(const GiveBack &) = delete;
    GiveBack &operator=(const GiveBack &) = delete;
    ~GiveBack()
    {
        if (auto inbox = _inbox.lock())
            inbox->giveBack(std::move(_object));
    }

private:
    std::weak_ptr<TdlibInbox> _inbox;
    JsonObject &_object;
};

/// Waits for the answer to one registered request, or for its time-out (when it has one),
/// whichever comes first. An "error" answer raises its TdlibException when
/// `raiseErrors` is set, and comes back as it is otherwise.
QCoro::Task<JsonObject> awaitAnswer(Completer<JsonObject> answer, std::shared_ptr<TdlibRequestDeadlines> deadlines,
                                    TdlibRequestDeadlines::Key deadline, bool raiseErrors)
{
    // However the wait ends (an answer, the time-out, or the frame taken down unfinished), the
    // request's entry goes with it.
    struct Forget {
        TdlibRequestDeadlines &deadlines;
        TdlibRequestDeadlines::Key key;
        ~Forget() { deadlines.forget(key); }
    } forget{*deadlines, deadline};
    JsonObject result = co_await answer;
    if (raiseErrors && result.typeName() == "error")
        throw tdlibExceptionFrom(result);
    co_return result;
}

} // namespace

TdlibBridge::TdlibBridge(Clock &clock)
    : TdlibBridge(TelegramApiCredentials::fromBuild(), clock)
{
}

TdlibBridge::TdlibBridge(std::optional<TelegramApiCredentials> credentials, Clock &clock)
    : _credentials(std::move(credentials))
    , _correlator(std::make_shared<TdlibRequestCorrelator>())
    , _deadlines(std::make_shared<TdlibRequestDeadlines>(clock, _correlator))
{
}

TdlibBridge::~TdlibBridge()
{
    // A request that waits without a deadline would wait for ever once the bridge is gone: it
    // ends as TDLib ends those of a closed client, on the next turn rather than in here. Only
    // its waiting callers keep the deadlines then: the turn holds them weakly, so that a turn
    // that never comes (the application ending first, and deleting its posted events) destroys
    // nothing while Qt holds its lock on those events.
    if (QCoreApplication::instance())
        postLater([weakDeadlines = std::weak_ptr(_deadlines)] {
            if (const auto deadlines = weakDeadlines.lock())
                deadlines->abandonUntimed(requestAborted());
        });
    _stopReceiving();
    // Nothing may be left inside td_receive when the bridge, or the process, goes.
    if (_receiveThread && _receiveThread->joinable())
        _receiveThread->join();
}

void TdlibBridge::_stopReceiving()
{
    if (_receiveThread)
        _receiveThread->request_stop();
    if (_receivePort)
        _receivePort->close();
}

Stream<TelegramUpdate> TdlibBridge::updates()
{
    return _updates.stream();
}

QCoro::Task<> TdlibBridge::initialize()
{
    if (_receiveThread)
        co_return;
    if (!_clientId && runningReceiveLoops.load() > 0) {
        // A session that was signed out ends its loop with its client; the new one starts after.
        QPointer<QObject> alive(&_context);
        co_await earlierReceiveLoopsEnded();
        if (!alive || _receiveThread)
            co_return;
    }
    if (!_clientId) {
        // TDLib logs at its default verbosity from the moment a client exists, before any request
        // of that client is read: the level is set for the whole library first, synchronously.
        JsonObject quietLog;
        quietLog.set("@type", "setLogVerbosityLevel").set("new_verbosity_level", 1);
        _bindings.execute(quietLog);
        _clientId = _bindings.createClientId();
    }
    if (!_receivePort)
        _receivePort = std::make_shared<TdlibInbox>();
    try {
        ++runningReceiveLoops;
        _receiveThread.emplace(&TdlibBridge::_receiveLoop, _receivePort->sender());
    } catch (const std::system_error &e) {
        --runningReceiveLoops;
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
    qCDebug(lcTdlib, "Sent setLogVerbosityLevel, which starts client %d", *_clientId);
}

QCoro::Task<TelegramReply> TdlibBridge::send(TelegramRequest request)
{
    // Sent before the first suspension; the bridge is not touched after it. An "error" answer
    // comes back as a value, read as an answer by the requests that expect one.
    QCoro::Task<JsonObject> answered =
        _sendForResult(encodeRequest(request), answerTimeoutOf(request).wait(), AnswerErrors::Returned);
    std::weak_ptr<TdlibInbox> receivedThrough = _receivePort;
    JsonObject answer = co_await std::move(answered);
    // Read into the answer's own types, the object goes back to the receive thread.
    const GiveBack giveBack{receivedThrough, answer};
    if (answer.typeName() != "error")
        co_return decodeAnswer(request, answer);
    TdlibException refusal = tdlibExceptionFrom(answer);
    if (auto read = answerForError(request, refusal))
        co_return std::move(*read);
    co_return std::move(refusal);
}

QCoro::Task<> TdlibBridge::dispose()
{
    _stopReceiving();
    // No answer reaches this bridge any more: whoever waits hears so now, not at a time-out.
    _correlator->failAll(requestAborted());
    Completer<bool> ended;
    _updates.close([ended]() mutable { ended.complete(true); });
    co_await ended;
}

QCoro::Task<ClientClose> TdlibBridge::closeClient(std::chrono::milliseconds timeout)
{
    if (!_receiveThread || _updates.isClosed())
        co_return ClientClose::NotStarted;
    // A client that TDLib closed already (signed out, say) is released: nothing to send it.
    if (_session->state().authorization.step == AuthorizationStep::Closed)
        co_return ClientClose::Closed;
    Completer<bool> closed;
    auto subscription = _session->subscribe([closed](const SessionChange &change, const SessionState &state) mutable {
        if (std::holds_alternative<session_change::Authorization>(change)
            && state.authorization.step == AuthorizationStep::Closed)
            closed.complete(true);
    });
    QObject timeoutGuard;
    QTimer::singleShot(timeout, &timeoutGuard, [closed]() mutable { closed.complete(false); });
    _bindings.send(*_clientId, JsonObject(Json{{"@type", "close"}}));
    qCDebug(lcTdlib, "Sent close");
    const bool reported = co_await closed;
    subscription.cancel();
    co_return reported ? ClientClose::Closed : ClientClose::TimedOut;
}

QCoro::Task<JsonObject> TdlibBridge::_sendForResult(const JsonObject &request,
                                                    std::optional<std::chrono::milliseconds> timeout,
                                                    AnswerErrors errors)
{
    _requireInitialized();
    if (_clientClosed || _updates.isClosed())
        std::rethrow_exception(requestAborted());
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
    qCDebug(lcTdlib, "Sent %s (@extra %s)%s", type.c_str(), id.c_str(), timeout ? "" : ", with no deadline");
    // A request without a deadline is ended only by its answer, the client's close, the bridge's
    // disposal (the correlator's failAll) or the bridge going (abandonUntimed).
    const auto deadline = _deadlines->add(answer, std::move(id), std::move(type), timeout);
    return awaitAnswer(std::move(answer), _deadlines, deadline, errors == AnswerErrors::Raised);
}

void TdlibBridge::_requireInitialized() const
{
    if (!_clientId)
        throw StateError(kNotInitialized);
}

void TdlibBridge::_handleInboxObject(JsonObject object)
{
    // Whatever is left of the object (nothing, when an answer or an update took it) goes back to
    // the receive thread.
    const GiveBack giveBack{_receivePort, object};
    qCDebug(lcTdlib, "Received %s", receivedForLog(object).c_str());
    if (_correlator->tryComplete(object))
        return;
    if (auto event = decodeSessionEvent(object)) {
        const auto *authorization = std::get_if<session_event::Authorization>(&*event);
        const bool asksForParameters =
            authorization && authorization->details.step == AuthorizationStep::WaitTdlibParameters;
        const bool closes = authorization && authorization->details.step == AuthorizationStep::Closed;
        const bool signedIn = authorization && authorization->details.step == AuthorizationStep::Ready;
        _session->apply(std::move(*event));
        if (asksForParameters)
            _sendTdlibParameters();
        if (signedIn && !std::exchange(_notificationsAsked, true))
            _askForNotifications();
        if (closes) {
            // The client is gone: nothing that waits will be answered, nor anything sent later.
            _clientClosed = true;
            _correlator->failAll(requestAborted());
        }
        return;
    }
    _updates.add(TelegramUpdate(std::move(object)));
}

void TdlibBridge::_sendTdlibParameters()
{
    try {
        if (!_credentials) {
            if (auto missing = decodeSessionEvent(apiCredentialsMissingUpdate().raw()))
                _session->apply(std::move(*missing));
            return;
        }
        JsonObject parameters;
        parameters.set("@type", "setTdlibParameters")
            .set("database_directory", applicationDataFolder().toStdString() + "/tdlib")
            .set("use_message_database", true)
            .set("use_secret_chats", false)
            .set("api_id", _credentials->apiId)
            .set("api_hash", _credentials->apiHash)
            .set("system_language_code", systemLanguageCode())
            .set("device_model", deviceModel())
            .set("application_version", kApplicationVersion);
        // A request like any other, so that its answer comes back to it: TDLib answers "ok", or
        // an error when it cannot start with these parameters (a database it cannot open, say).
        reportStartRefusal(_sendForResult(parameters, kParametersAnswerTimeout), _session);
    } catch (...) {
        // Nobody waits for this reaction; the state is in the session already, and the bridge
        // goes on with the next object.
        qCWarning(lcTdlib, "TDLib start-up parameters could not be sent: %s",
                  errorText(std::current_exception()).c_str());
    }
}

void TdlibBridge::_askForNotifications()
{
    try {
        JsonObject option;
        option.set("@type", "setOption")
            .set("name", "notification_group_count_max")
            .set("value", Json{{"@type", "optionValueInteger"}, {"value", kNotificationGroupCountMax}});
        reportOptionRefusal(_sendForResult(option, kTdlibRequestTimeout, AnswerErrors::Raised),
                            "notification_group_count_max");
    } catch (...) {
        qCWarning(lcTdlib, "The notification option could not be sent: %s",
                  errorText(std::current_exception()).c_str());
    }
}

void TdlibBridge::_receiveLoop(std::stop_token stop, TdlibInbox::Sender inbox)
{
    struct Running {
        const TdlibInbox::Sender &inbox;
        ~Running()
        {
            inbox.receiverEnds();
            --runningReceiveLoops;
        }
    } running{inbox};
    std::optional<TdjsonFfiBindings> bindings;
    try {
        bindings.emplace();
    } catch (const Error &e) {
        qCWarning(lcTdlib, "The TDLib receive thread cannot load TDLib: %s", e.text().c_str());
        return;
    }
    while (!stop.stop_requested()) {
        std::optional<JsonObject> object;
        try {
            object = bindings->receive(kReceiveTimeoutSeconds);
        } catch (const FormatException &e) {
            // TDLib sends JSON objects only; anything else is dropped and receiving goes on. The
            // reason never quotes the text: it could hold what the user typed.
            qCWarning(lcTdlib, "Dropped something from TDLib that is not a JSON object in UTF-8 within our limits: %s",
                      e.message().c_str());
            continue;
        } catch (const std::bad_alloc &) {
            qCWarning(lcTdlib, "Dropped an object from TDLib that did not fit into memory.");
            continue;
        }
        if (stop.stop_requested())
            return;
        if (object) {
            // The client's last word: the loop ends with it, so that a client made next receives
            // all of its own.
            const bool last = reportsClientClosed(*object);
            inbox.post(std::move(*object));
            if (last)
                return;
        }
        // While the main thread handles what came, this thread takes down what it has handled.
        inbox.destroyGivenBack();
    }
}

} // namespace corvelle
