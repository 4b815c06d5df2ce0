// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a plain provider's value only if it exists: what the exit uses to find a TDLib client
// without starting one.
#include "core/scope/provider.h"

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

const Provider<int> answer{[](CreationContext &) { return 42; }};
const Provider<int> failing{[](CreationContext &) -> int { throw IoException("no disk"); }};

TEST(ServiceScopeReadIfCreated, GivesOnlyAValueThatExists)
{
    ServiceScope scope;
    EXPECT_EQ(scope.readIfCreated(answer), std::nullopt) << "never asked for";
    EXPECT_EQ(scope.read(answer), 42);
    EXPECT_EQ(scope.readIfCreated(answer), 42);

    EXPECT_THROW(scope.read(failing), DependencyError);
    EXPECT_EQ(scope.readIfCreated(failing), std::nullopt) << "creation failed";

    scope.dispose();
    EXPECT_EQ(scope.readIfCreated(answer), std::nullopt) << "disposed";
}

} // namespace
} // namespace corvelle::testing
