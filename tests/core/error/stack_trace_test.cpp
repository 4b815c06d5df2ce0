// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/error/stack_trace.h"

#include "core/error/errors.h"
#include "features/telegram/data/tdlib_errors.h"

#include <gtest/gtest.h>

namespace corvelle {

// Outside any anonymous namespace and never inlined, so that the frame is its own and its name
// is in the executable's dynamic symbol table.
[[gnu::noinline]] StackTrace traceFromANamedFunction()
{
    StackTrace trace = StackTrace::current();
    asm volatile(""); // keeps the call from becoming a tail call
    return trace;
}

namespace {

TEST(StackTrace, FramesNameTheProgramsOwnFunctions)
{
    const std::string text = traceFromANamedFunction().toString();
    // The first frame, or the second where the sanitizers keep StackTrace::current() a frame of
    // its own.
    const auto named = text.find("  corvelle::traceFromANamedFunction()+");
    EXPECT_TRUE(named == 2 || named == text.find("\n#1") + 3) << text;
    EXPECT_NE(text.find("testing::Test::Run()+"), std::string::npos) << "the test runner, linked in, too:\n" << text;
}

TEST(StackTrace, ProgrammingErrorsRememberWhereTheyWereMadeAndTdlibsRefusalsDoNot)
{
    // A refusal is an answer like any other: making it costs no capture.
    EXPECT_FALSE(StateError("not started").stackTrace().isEmpty());
    EXPECT_FALSE(TimeoutException("no answer").stackTrace().isEmpty());
    EXPECT_TRUE(tdlibExceptionFrom(400, "PHONE_CODE_INVALID").stackTrace().isEmpty());
    EXPECT_TRUE(tdlibExceptionFrom(429, "Too Many Requests: retry after 5").stackTrace().isEmpty());
}

} // namespace
} // namespace corvelle
