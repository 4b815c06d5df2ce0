// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_tdjson_control.h"

#include <dlfcn.h>
#include <stdexcept>

namespace corvelle::testing {

namespace {

template<typename Fn>
Fn resolve(void *library, const char *name)
{
    auto *symbol = ::dlsym(library, name);
    if (!symbol)
        throw std::runtime_error(std::string("the fake TDLib lacks ") + name + "; is it first on LD_LIBRARY_PATH?");
    return reinterpret_cast<Fn>(symbol);
}

} // namespace

FakeTdjson::FakeTdjson()
    : _library(::dlopen("libtdjson.so", RTLD_NOW))
{
    if (!_library)
        throw std::runtime_error(std::string("cannot open the fake TDLib: ") + ::dlerror());
    resolve<void (*)()>(_library, "fake_tdjson_reset")();
}

FakeTdjson::~FakeTdjson()
{
    resolve<void (*)()>(_library, "fake_tdjson_reset")();
    ::dlclose(_library);
}

void FakeTdjson::push(std::string_view bytes)
{
    resolve<void (*)(const char *, std::size_t)>(_library, "fake_tdjson_push")(bytes.data(), bytes.size());
}

void FakeTdjson::interruptReceive()
{
    resolve<void (*)()>(_library, "fake_tdjson_interrupt_receive")();
}

void FakeTdjson::setReceiveWaitScale(double scale)
{
    resolve<void (*)(double)>(_library, "fake_tdjson_set_receive_wait_scale")(scale);
}

void FakeTdjson::emulateNotifications()
{
    resolve<void (*)(int)>(_library, "fake_tdjson_emulate_notifications")(1);
}

void FakeTdjson::clearSent()
{
    resolve<void (*)()>(_library, "fake_tdjson_clear_sent")();
}

std::vector<std::string> FakeTdjson::_record(int which) const
{
    const auto count = resolve<std::size_t (*)(int)>(_library, "fake_tdjson_record_count")(which);
    const auto copy =
        resolve<std::size_t (*)(int, std::size_t, char *, std::size_t)>(_library, "fake_tdjson_record_copy");
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text(copy(which, i, nullptr, 0), '\0');
        copy(which, i, text.data(), text.size());
        texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<std::string> FakeTdjson::sentTexts() const
{
    return _record(0);
}

std::vector<std::string> FakeTdjson::executedTexts() const
{
    return _record(1);
}

std::vector<std::string> FakeTdjson::calls() const
{
    return _record(2);
}

double FakeTdjson::lastReceiveTimeout() const
{
    return resolve<double (*)()>(_library, "fake_tdjson_last_receive_timeout")();
}

std::vector<Json> FakeTdjson::sent() const
{
    std::vector<Json> objects;
    for (const auto &text : sentTexts())
        objects.push_back(Json::parse(text));
    return objects;
}

std::vector<Json> FakeTdjson::sentOfType(std::string_view type) const
{
    std::vector<Json> objects;
    for (auto &object : sent())
        if (object.value("@type", "") == type)
            objects.push_back(std::move(object));
    return objects;
}

int FakeTdjson::clientsCreated() const
{
    return resolve<int (*)()>(_library, "fake_tdjson_clients_created")();
}

std::size_t FakeTdjson::receiveCalls() const
{
    return resolve<std::size_t (*)()>(_library, "fake_tdjson_receive_calls")();
}

std::size_t FakeTdjson::receivingThreads() const
{
    return resolve<std::size_t (*)()>(_library, "fake_tdjson_receiving_threads")();
}

void FakeTdjson::setResponder(std::function<void(const Json &)> responder)
{
    _responder = std::move(responder);
    resolve<void (*)(void (*)(void *, const char *), void *)>(_library, "fake_tdjson_set_responder")(
        _responder ? &FakeTdjson::_respond : nullptr, this);
}

void FakeTdjson::_respond(void *context, const char *request)
{
    static_cast<FakeTdjson *>(context)->_responder(Json::parse(request));
}

} // namespace corvelle::testing
