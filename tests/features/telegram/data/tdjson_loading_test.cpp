// SPDX-License-Identifier: GPL-3.0-or-later
// These suites run in processes of their own (see tests/CMakeLists.txt): one whose library path
// holds no TDLib at all, and one for each entry point that the library on the path lacks.
#include "core/error/errors.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "support/errors.h"
#include "support/app_harness.h"

#include "../../onboarding/presentation/auth_screen_harness.h"

#include <gmock/gmock.h>

namespace corvelle {
namespace {

using testing::errorAs;
using ::testing::HasSubstr;

std::exception_ptr constructionError()
{
    try {
        TdlibBridge bridge(std::nullopt);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST(WithoutTdjson, TheBridgeCannotBeMadeAndTheErrorNamesTheLibrary)
{
    const auto error = constructionError();
    ASSERT_NE(errorAs<ArgumentError>(error), nullptr);
    EXPECT_THAT(errorText(error), HasSubstr("Invalid argument(s): Failed to load dynamic library 'libtdjson.so': "));
    EXPECT_THAT(errorText(error), HasSubstr("No such file"));
}

/// The entry point that this process's library lacks.
std::string lackingEntryPoint()
{
    return qEnvironmentVariable("CORVELLE_TEST_LACKING_ENTRY_POINT", QStringLiteral("td_execute")).toStdString();
}

TEST(WithTdjsonLacking, TheBridgeCannotBeMadeAndTheErrorNamesTheEntryPoint)
{
    const auto error = constructionError();
    ASSERT_NE(errorAs<ArgumentError>(error), nullptr);
    EXPECT_THAT(errorText(error),
                HasSubstr("Failed to look up symbol '" + lackingEntryPoint() + "' in libtdjson.so: "));
}

} // namespace
} // namespace corvelle

namespace corvelle::testing {
namespace {

TEST(WithoutTdjson, TheSignInScreenShowsTheStartFailureAtOnce)
{
    AppHarness app({.initialRoute = QStringLiteral("/auth")});
    const QString shown = shownBody(app);
    const QString expectedStart =
        QStringLiteral("Failed to start TDLib: DependencyError: Tried to use a provider that is in error state.\n"
                       "\n"
                       "A provider threw the following exception:\n"
                       "Invalid argument(s): Failed to load dynamic library 'libtdjson.so': ");
    EXPECT_TRUE(shown.startsWith(expectedStart)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\n\nThe stack trace of the exception:\n#0 "))) << shown.toStdString();
    // No retry follows: stepping the clock past every retry delay changes nothing.
    app.clock.advance(std::chrono::seconds(60));
    app.settle();
    EXPECT_EQ(shownBody(app), shown);
}

TEST(WithTdjsonLacking, TheSignInScreenShowsTheStartFailureNamingTheEntryPoint)
{
    AppHarness app({.initialRoute = QStringLiteral("/auth")});
    const std::string shown = shownBody(app).toStdString();
    EXPECT_THAT(shown, ::testing::StartsWith("Failed to start TDLib: DependencyError: "));
    EXPECT_THAT(
        shown,
        HasSubstr("Invalid argument(s): Failed to look up symbol '" + lackingEntryPoint() + "' in libtdjson.so: "));
}

} // namespace
} // namespace corvelle::testing
