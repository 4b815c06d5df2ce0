#include "core/error/stack_trace.h"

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

} // namespace
} // namespace corvelle
