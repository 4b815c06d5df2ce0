#pragma once

#include "core/async/stream.h"
#include "core/json/json_object.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelle {

/// One object from TDLib that answers no pending request. Immutable, and cheap to pass around:
/// copies share the one object, and two updates are equal only when they are the same one.
class TelegramUpdate {
public:
    /// The type is the object's "@type" when that is a string, "unknown" otherwise.
    explicit TelegramUpdate(JsonObject raw);

    const std::string &type() const { return _data->type; }
    const JsonObject &raw() const { return _data->raw; }
    /// "TelegramUpdate(type, {key: value, ...})".
    std::string toString() const;

    friend bool operator==(const TelegramUpdate &a, const TelegramUpdate &b) { return a._data == b._data; }

private:
    struct Data {
        std::string type;
        JsonObject raw;
    };
    std::shared_ptr<const Data> _data;
};

/// One row of the chat list.
struct TelegramChat {
    std::string title;
    std::optional<std::string> lastMessagePreview;
    std::int64_t unreadCount = 0;

    /// Reads TDLib's chat object; raises a TypeError when it does not have the expected form.
    static TelegramChat fromTdlibJson(const JsonObjectView &chat);

    friend bool operator==(const TelegramChat &, const TelegramChat &) = default;

private:
    static std::optional<std::string> _previewOf(const std::optional<JsonObjectView> &lastMessage);
    friend struct TelegramChatTestAccess;
};

/// The chats of one load, in TDLib's order. Shared and never changed once loaded, so two lists
/// are equal only when they are the same load's.
using TelegramChatList = std::shared_ptr<const std::vector<TelegramChat>>;

/// What providers and screens use to reach the Telegram client. Its tasks may outlive it: those
/// who wait on them do not keep the service alive meanwhile, so that work still waiting when the
/// scope goes does not hold the service (and TDLib's client) past the scope's disposal. A task
/// whose service is gone ends without touching it; the bridge's requests end by their own
/// time-outs.
class TelegramService {
public:
    virtual ~TelegramService() = default;

    /// Every update published from now on; nothing from before.
    virtual Stream<TelegramUpdate> updates() = 0;
    virtual QCoro::Task<> initialize() = 0;
    virtual QCoro::Task<> submitPhoneNumber(std::string phoneNumber) = 0;
    virtual QCoro::Task<> submitAuthCode(std::string code) = 0;
    virtual QCoro::Task<> submitPassword(std::string password) = 0;
    virtual QCoro::Task<TelegramChatList> getChats() = 0;
};

} // namespace corvelle
