// The baseline of the sign-in figure: a bare program that loads the same TDLib by the same
// bare name, starts a client, gives it the same start-up parameters as the program, and stops
// once TDLib asks for the phone number. It prints the time that took, from before the library
// is loaded, in microseconds. Usage: corvelle_bench_bare_tdlib_sign_in <data directory>
#include "core/config/version.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data directory>\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    void *library = ::dlopen("libtdjson.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 1;
    }
    auto createClientId = reinterpret_cast<int (*)()>(::dlsym(library, "td_create_client_id"));
    auto send = reinterpret_cast<void (*)(int, const char *)>(::dlsym(library, "td_send"));
    auto receive = reinterpret_cast<const char *(*)(double)>(::dlsym(library, "td_receive"));

    using Json = nlohmann::ordered_json;
    const int client = createClientId();
    send(client, Json{{"@type", "setLogVerbosityLevel"}, {"new_verbosity_level", 1}}.dump().c_str());
    for (;;) {
        const char *text = receive(10.0);
        if (!text) {
            std::fprintf(stderr, "TDLib said nothing for 10 seconds\n");
            return 1;
        }
        const Json object = Json::parse(text);
        if (object.value("@type", "") != "updateAuthorizationState")
            continue;
        const std::string state = object["authorization_state"].value("@type", "");
        if (state == "authorizationStateWaitTdlibParameters") {
            const Json parameters = {{"@type", "setTdlibParameters"},
                                     {"database_directory", std::string(argv[1]) + "/tdlib"},
                                     {"use_message_database", true},
                                     {"use_secret_chats", false},
                                     {"api_id", 12345},
                                     {"api_hash", "0123456789abcdef0123456789abcdef"},
                                     {"system_language_code", "en"},
                                     {"device_model", "Desktop"},
                                     {"application_version", corvelle::kApplicationVersion}};
            send(client, parameters.dump().c_str());
        } else if (state == "authorizationStateWaitPhoneNumber") {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
            std::fflush(stdout);
            // Nothing here needs TDLib's orderly close: the data directory is thrown away.
            std::_Exit(0);
        }
    }
}
