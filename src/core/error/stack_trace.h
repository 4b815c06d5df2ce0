// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace corvelle {

/// The call stack at the moment an error was made or caught. Capturing keeps only raw return
/// addresses, which is cheap; the readable text is made when somebody asks for it.
class StackTrace {
public:
    /// The stack of the caller, without the frames of this function itself.
    static StackTrace current();

    /// One line per frame, innermost first: "#0 function+offset (module)".
    std::string toString() const;
    bool isEmpty() const { return _frames.empty(); }

    friend bool operator==(const StackTrace &, const StackTrace &) = default;

private:
    std::vector<void *> _frames;
};

} // namespace corvelle
