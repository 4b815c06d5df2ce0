// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/error/stack_trace.h"

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>

namespace corvelle {

namespace {

// Captures raw return addresses and turns them into readable lines only on request. current()
// fills the frame list, toString() has the C library describe the addresses, and readableFrame
// rearranges each description. A trace holds at most 47 frames, because one of the 48 captured is
// dropped.
constexpr int kMaxFrames = 48;

// backtrace_symbols gives "module(mangled+0x1f) [0x...]"; show the function demangled.
std::string readableFrame(const char *symbol)
{
    std::string text(symbol);
    const auto open = text.find('(');
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    const auto close = text.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return text;
    const std::string module = text.substr(0, open);
    // For "lib.so(_Z3barv+0x1f) [0x7f]" the name is "_Z3barv" and the offset "+0x1f", which gives
    // "bar()+0x1f (lib.so)". Without a plus before the closing bracket, the name runs up to the
    // bracket and the offset is empty.
    const auto nameEnd = plus != std::string::npos && plus < close ? plus : close;
    std::string name = text.substr(open + 1, nameEnd - open - 1);
    const std::string offset = nameEnd < close ? text.substr(nameEnd, close - nameEnd) : "";
    if (!name.empty()) {
        int status = 0;
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
        // A name that is not mangled, such as "main", fails to demangle and is kept as it is.
        if (status == 0 && demangled)
            name = demangled.get();
    } else {
        name = "?";
    }
    return name + offset + " (" + module + ")";
}

} // namespace

StackTrace StackTrace::current()
{
    StackTrace trace;
    trace._frames.resize(kMaxFrames);
    const int count = ::backtrace(trace._frames.data(), kMaxFrames);
    // Frame 0 is this function.
    trace._frames.erase(trace._frames.begin(), trace._frames.begin() + (count > 0 ? 1 : 0));
    // With 5 addresses captured, 47 entries remain after the erase, and this cuts them to the 4
    // that were filled.
    trace._frames.resize(count > 0 ? count - 1 : 0);
    return trace;
}

std::string StackTrace::toString() const
{
    if (_frames.empty())
        return "<no stack trace>";
    // The strings lie in the same allocation as the array, so one free releases everything. On
    // failure the result is null and each frame prints as "?".
    std::unique_ptr<char *, decltype(&std::free)> symbols(
        ::backtrace_symbols(_frames.data(), static_cast<int>(_frames.size())), &std::free);
    std::string text;
    for (std::size_t i = 0; i < _frames.size(); ++i) {
        text += '#' + std::to_string(i) + "  ";
        text += symbols ? readableFrame(symbols.get()[i]) : std::string("?");
        if (i + 1 < _frames.size())
            text += '\n';
    }
    return text;
}

} // namespace corvelle
